/*
 * Tells time by the steady clock, which changes to the system time do not move. Of the two waits,
 * sleep() blocks the calling thread, while pause() suspends just the awaiting coroutine.
 */
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "device/clock.h"
#include "device/os/precise_sleep.h"

namespace kelo::device {

Clock::time_point SystemClock::now() { return std::chrono::steady_clock::now(); }

void SystemClock::sleep(std::chrono::milliseconds duration) { precise_sleep(duration); }

asio::awaitable<void> SystemClock::pause(std::chrono::milliseconds duration) {
  // Uses the coroutine's own executor, which can run other work meanwhile.
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace kelo::device
