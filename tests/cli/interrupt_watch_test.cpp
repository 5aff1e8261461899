// Ctrl-C reaches the reset through the watch: on the loop's thread, while
// the watch keeps the loop running, and the loop ends once it is cancelled.
// A press that never arrives leaves the loop running, which the test's
// time limit turns into a failure.
#include "cli/terminal/interrupt_watch.h"

#include <gtest/gtest.h>

#include <asio/post.hpp>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

namespace kelo::cli {
namespace {

// Ctrl-C goes to the processes of a console: a Windows test program needs
// one (a headless Wine has none to give). Any POSIX process can be signalled.
bool can_press_ctrl_c() {
#ifdef _WIN32
  static const bool console = GetConsoleWindow() != nullptr || AllocConsole() != 0;
  return console;
#else
  return true;
#endif
}

// What the person's Ctrl-C does to the process; false when it could not.
bool press_ctrl_c() {
#ifdef _WIN32
  return GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0;
#else
  return std::raise(SIGINT) == 0;
#endif
}

TEST(InterruptWatch, EachPressRunsOnTheLoopUntilCancelled) {
  if (!can_press_ctrl_c()) GTEST_SKIP() << "no console to press Ctrl-C in";
  asio::io_context loop;
  const auto loop_thread = std::this_thread::get_id();
  int presses = 0;
  bool on_loop_thread = true;
  bool pressed = true;
  InterruptWatch watch(loop, [&] {
    on_loop_thread = on_loop_thread && std::this_thread::get_id() == loop_thread;
    if (++presses < 2 && press_ctrl_c()) return;
    watch.cancel();
  });
  asio::post(loop, [&] {
    pressed = press_ctrl_c();
    if (!pressed) watch.cancel();
  });
  loop.run();  // returns only once the watch is cancelled
  ASSERT_TRUE(pressed);
  EXPECT_EQ(presses, 2);
  EXPECT_TRUE(on_loop_thread);
}

TEST(InterruptWatch, ACancelledWatchLetsTheLoopEnd) {
  asio::io_context loop;
  int presses = 0;
  InterruptWatch watch(loop, [&] { ++presses; });
  asio::post(loop, [&] { watch.cancel(); });
  loop.run();
  EXPECT_EQ(presses, 0);
}

}  // namespace
}  // namespace kelo::cli
