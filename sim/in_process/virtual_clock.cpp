/*
 * Holds time as one atomic count of nanoseconds since kStart that never goes back; sleep() and
 * pause() add to it without any real waiting.
 */
#include "sim/in_process/virtual_clock.h"

namespace kelo::sim {

VirtualClock::time_point VirtualClock::now() { return kStart + std::chrono::nanoseconds{elapsed_ns_.load()}; }

void VirtualClock::sleep(std::chrono::milliseconds duration) { advance(duration); }

asio::awaitable<void> VirtualClock::pause(std::chrono::milliseconds duration) {
  advance(duration);
  co_return;
}

void VirtualClock::advance(std::chrono::nanoseconds duration) {
  if (duration.count() > 0) elapsed_ns_.fetch_add(duration.count());
}

void VirtualClock::advance_to(time_point when) {
  const auto target = (when - kStart).count();
  auto current = elapsed_ns_.load();
  // A failed exchange reloads current, so if another thread has passed the target meanwhile, the
  // loop ends without setting the clock back.
  while (current < target && !elapsed_ns_.compare_exchange_weak(current, target)) {
  }
}

std::chrono::nanoseconds VirtualClock::elapsed() const {
  return std::chrono::nanoseconds{elapsed_ns_.load()};
}

}  // namespace kelo::sim
