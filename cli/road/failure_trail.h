#pragma once

#include <mutex>
#include <string>

namespace kelo::cli {

// The last thing that went wrong below the device link's error values (a
// port that would not open, a stalled USB request), kept so that a failed
// reset can say why. The device link itself reports only a DeviceError.
class FailureTrail {
 public:
  void note(std::string what) {
    std::lock_guard lock(mutex_);
    last_ = std::move(what);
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
