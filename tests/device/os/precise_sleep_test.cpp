#include <gtest/gtest.h>

#include <chrono>

#include "device/os/precise_sleep.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/prctl.h>
#endif

namespace kelo {
namespace {

using std::chrono::milliseconds;

// The device asked for at least this long: waking early would ask it too soon.
TEST(PreciseSleep, LastsAtLeastTheDuration) {
  for (const milliseconds duration : {milliseconds(1), milliseconds(5), milliseconds(20)}) {
    const auto started = std::chrono::steady_clock::now();
    device::precise_sleep(duration);
    EXPECT_GE(std::chrono::steady_clock::now() - started, duration) << duration.count() << " ms";
  }
}

TEST(PreciseSleep, NothingToWaitReturns) {
  device::precise_sleep(milliseconds(0));
  device::precise_sleep(milliseconds(-5));
}

#ifdef _WIN32
TEST(PreciseSleep, LeavesNoHandleOpen) {
  DWORD before = 0, after = 0;
  ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &before));
  for (int i = 0; i < 20; ++i) device::precise_sleep(milliseconds(1));
  ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &after));
  EXPECT_EQ(after, before);
}
#else
// The worker thread's other timers keep the slack they had.
TEST(PreciseSleep, GivesTheThreadsTimerSlackBack) {
  const int original = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
  ASSERT_EQ(prctl(PR_SET_TIMERSLACK, 123'456UL, 0, 0, 0), 0);
  device::precise_sleep(milliseconds(1));
  EXPECT_EQ(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), 123'456);
  prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(original), 0, 0, 0);
}
#endif

}  // namespace
}  // namespace kelo
