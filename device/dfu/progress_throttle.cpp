/*
 * Thins out progress reports by comparing each with the last one forwarded; dropped reports leave
 * that state alone, so the interval runs from the last forwarded report.
 */
#include "device/dfu/progress_throttle.h"

namespace kelo::device {

void ProgressThrottle::on_progress(const FlashProgress& progress) noexcept {
  const auto now = clock_.now();
  const bool new_phase = !last_passed_ || last_passed_->phase != progress.phase;
  const bool phase_complete = progress.done >= progress.total;
  const bool due = last_passed_ && now - last_time_ >= interval_;
  // Must precede the next test, or a repeated completion report would pass every time.
  if (last_passed_ && *last_passed_ == progress) return;  // nothing new to tell
  if (!new_phase && !phase_complete && !due) return;
  last_passed_ = progress;
  last_time_ = now;
  next_.on_progress(progress);
}

}  // namespace kelo::device
