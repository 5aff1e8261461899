#pragma once

#include <asio/awaitable.hpp>
#include <chrono>

namespace kelo::device {

// Time as the device link sees it. Production uses the steady clock; the
// emulator drives a virtual clock so that long waits pass in no time.
class Clock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  virtual ~Clock() = default;
  virtual time_point now() = 0;
  // Blocks the calling thread (used only where the protocol polls a device).
  virtual void sleep(std::chrono::milliseconds duration) = 0;
  // Suspends the calling task on a timer, freeing its thread.
  virtual asio::awaitable<void> pause(std::chrono::milliseconds duration) = 0;
};

class SystemClock final : public Clock {
 public:
  time_point now() override;
  void sleep(std::chrono::milliseconds duration) override;
  asio::awaitable<void> pause(std::chrono::milliseconds duration) override;
};

}  // namespace kelo::device
