#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace kelo::cli {

// Tells one controller's reset to wind down: Ctrl-C, or an error report of
// the setup image that makes waiting on pointless. Thrown once, from any
// thread; the reset's clock and bus views read it.
class StopSwitch {
 public:
  void stop(std::string reason) {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    reason_ = std::move(reason);
    stopped_ = true;
  }
  // Ctrl-C: the reset ends as interrupted rather than failed.
  void interrupt() {
    interrupted_ = true;
    stop("interrupted");
  }
  bool stopped() const { return stopped_; }
  bool interrupted() const { return interrupted_; }
  std::string reason() const {
    std::lock_guard lock(mutex_);
    return reason_;
  }

 private:
  mutable std::mutex mutex_;
  std::atomic<bool> stopped_{false};
  std::atomic<bool> interrupted_{false};
  std::string reason_;
};

}  // namespace kelo::cli
