#pragma once

#include <chrono>
#include <optional>

#include "device/clock.h"
#include "device/flash_progress.h"

namespace kelo::device {

// At most about ten reports a second reach the page.
inline constexpr std::chrono::milliseconds kProgressInterval{100};

// Passes a download's progress on to `next`, no more often than every
// `interval` on `clock`. The first report of each phase and the report that
// completes a phase always pass, so the page never misses a phase's start
// or its 100 %.
class ProgressThrottle final : public FlashProgressListener {
 public:
  ProgressThrottle(FlashProgressListener& next, Clock& clock,
                   std::chrono::milliseconds interval = kProgressInterval)
      : next_(next), clock_(clock), interval_(interval) {}

  void on_progress(const FlashProgress& progress) noexcept override;

 private:
  FlashProgressListener& next_;
  Clock& clock_;
  std::chrono::milliseconds interval_;
  std::optional<FlashProgress> last_passed_;
  Clock::time_point last_time_{};
};

}  // namespace kelo::device
