#pragma once

#include <atomic>
#include <chrono>

#include "device/clock.h"

namespace kelo::sim {

// Time that passes only when someone waits: sleep() and pause() move it on
// at once, and the emulated ports move it to the next thing that happens.
// Starts at an arbitrary fixed point; deterministic; safe from any thread.
class VirtualClock final : public device::Clock {
 public:
  time_point now() override;
  void sleep(std::chrono::milliseconds duration) override;
  asio::awaitable<void> pause(std::chrono::milliseconds duration) override;

  void advance(std::chrono::nanoseconds duration);
  // Moves to `when` unless the clock is already past it.
  void advance_to(time_point when);
  // Time passed since the clock was made.
  std::chrono::nanoseconds elapsed() const;

  static constexpr time_point kStart = time_point{std::chrono::hours{1000}};

 private:
  std::atomic<std::int64_t> elapsed_ns_{0};
};

}  // namespace kelo::sim
