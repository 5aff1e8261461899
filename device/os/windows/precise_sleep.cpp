#include "device/os/precise_sleep.h"

#include <windows.h>
// after windows.h; declarations and constants only, winmm is not linked
#include <timeapi.h>

#include <thread>

// Windows 10 1803 and later; older headers do not name it.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace kelo::device {

namespace {

// timeBeginPeriod and timeEndPeriod of winmm.dll. winmm is not one of the
// system's known DLLs: imported by name, it would be looked for in the
// program's folder first, where a copy of anyone who can write there would
// be loaded instead. So it is loaded from the system folder only, and only
// when an old system needs it; it then stays loaded for the process.
struct TimerPeriod {
  using Call = decltype(&timeBeginPeriod);
  Call begin = nullptr;
  Call end = nullptr;
};

TimerPeriod load_timer_period() {
  HMODULE winmm = LoadLibraryExW(L"winmm.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (winmm == nullptr) return {};
  TimerPeriod period{
      reinterpret_cast<TimerPeriod::Call>(reinterpret_cast<void*>(GetProcAddress(winmm, "timeBeginPeriod"))),
      reinterpret_cast<TimerPeriod::Call>(reinterpret_cast<void*>(GetProcAddress(winmm, "timeEndPeriod")))};
  if (period.begin == nullptr || period.end == nullptr) {
    FreeLibrary(winmm);
    return {};
  }
  return period;
}

const TimerPeriod& timer_period() {
  static const TimerPeriod period = load_timer_period();
  return period;
}

}  // namespace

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
  // Older systems: 1 ms timer resolution for the length of this sleep, or
  // the plain sleep without winmm.
  const TimerPeriod& period = timer_period();
  const bool raised = period.begin != nullptr && period.begin(1) == TIMERR_NOERROR;
  std::this_thread::sleep_for(duration);
  if (raised) period.end(1);
}

}  // namespace kelo::device
