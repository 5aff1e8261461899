#pragma once

#include <string>
#include <string_view>

#include "cli/road/failure_trail.h"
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
      last_.note(std::string(cause));
    } catch (...) {
    }
  }

  std::string last() const { return last_.last(); }
  void clear() { last_.clear(); }

 private:
  FailureTrail last_;  // the same keeping of a last text, under its lock
};

}  // namespace kelo::cli
