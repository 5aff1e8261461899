#include "device/os/precise_sleep.h"

#include <windows.h>
#include <timeapi.h>

#include <thread>

// Windows 10 1803 and later; older headers do not name it.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace kelo::device {

void precise_sleep(std::chrono::milliseconds duration) {
  if (duration.count() <= 0) return;
  // A high-resolution waitable timer wakes on time without raising the
  // timer resolution of the whole process.
  if (HANDLE timer =
          CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS)) {
    LARGE_INTEGER due{};
    due.QuadPart = -static_cast<LONGLONG>(duration.count()) * 10'000;  // relative, in 100 ns
    const bool waited = SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) &&
                        WaitForSingleObject(timer, INFINITE) == WAIT_OBJECT_0;
    CloseHandle(timer);
    if (waited) return;
  }
  // Older systems: 1 ms timer resolution for the length of this sleep.
  const bool raised = timeBeginPeriod(1) == TIMERR_NOERROR;
  std::this_thread::sleep_for(duration);
  if (raised) timeEndPeriod(1);
}

}  // namespace kelo::device
