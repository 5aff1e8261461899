#pragma once

#include <atomic>

#include "cli/road/stop_switch.h"
#include "device/clock.h"

namespace kelo::cli {

// The clock of one controller's reset. Once its switch is thrown, time runs
// out: now() lies far ahead, further at every look, so every window of the
// device link has passed, even one opened after the stop; pauses and sleeps
// return at once. Together with the bus views, which
// then fail every call, the running operation ends on its own error paths,
// which release what it holds.
class StoppableClock final : public device::Clock {
 public:
  StoppableClock(device::Clock& inner, const StopSwitch& stop) : inner_(inner), stop_(stop) {}

  time_point now() override;
  void sleep(std::chrono::milliseconds duration) override;
  asio::awaitable<void> pause(std::chrono::milliseconds duration) override;

 private:
  device::Clock& inner_;
  const StopSwitch& stop_;
  std::atomic<long> looks_since_stop_{0};
};

}  // namespace kelo::cli
