#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "device/run_journal.h"

namespace kelo::cli {

// The device link's journal for one reset. kelo-reset keeps no run log, so
// only the cause of the last failure is kept: it names what the DeviceError
// alone cannot ("firmware/setup.bin: SHA-256 differs from
// firmware/SHA256SUMS"), for the reset's last line.
class FailureJournal final : public device::RunJournal {
 public:
  void note(std::string_view) noexcept override {}
  // Fire and forget, as every journal: a cause that cannot be kept is lost.
  void failure(std::string_view cause) noexcept override {
    try {
      std::lock_guard lock(mutex_);
      last_.assign(cause);
    } catch (...) {
    }
  }

  std::string last() const {
    std::lock_guard lock(mutex_);
    return last_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    last_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::string last_;
};

}  // namespace kelo::cli
