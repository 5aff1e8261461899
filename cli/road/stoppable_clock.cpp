#include "cli/road/stoppable_clock.h"

#include <algorithm>

namespace kelo::cli {

namespace {

// Beyond every window of the device link (the longest is 180 s).
constexpr std::chrono::hours kPastEveryWindow{24 * 365};

// Pauses are cut into slices so that a stop is noticed within one.
constexpr std::chrono::milliseconds kSlice{50};

}  // namespace

StoppableClock::time_point StoppableClock::now() {
  const auto real = inner_.now();
  if (!stop_.stopped()) return real;
  // Each look lies further ahead, so that a window that starts after the
  // stop has passed by the next look too.
  return real + kPastEveryWindow * ++looks_since_stop_;
}

void StoppableClock::sleep(std::chrono::milliseconds duration) {
  while (duration.count() > 0 && !stop_.stopped()) {
    const auto slice = std::min(duration, kSlice);
    inner_.sleep(slice);
    duration -= slice;
  }
}

asio::awaitable<void> StoppableClock::pause(std::chrono::milliseconds duration) {
  while (duration.count() > 0 && !stop_.stopped()) {
    const auto slice = std::min(duration, kSlice);
    co_await inner_.pause(slice);
    duration -= slice;
  }
}

}  // namespace kelo::cli
