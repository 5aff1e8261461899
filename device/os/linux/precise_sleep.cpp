#include "device/os/precise_sleep.h"

#include <sys/prctl.h>

#include <thread>

namespace kelo::device {

void precise_sleep(std::chrono::milliseconds duration) {
  // The slack is the thread's own: lowered for this sleep only, then given
  // back, so that the worker thread's other timers keep theirs. (Zero would
  // mean "the default", hence one nanosecond.)
  const int slack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
  const bool lowered = slack > 1 && prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0) == 0;
  std::this_thread::sleep_for(duration);
  if (lowered) prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack), 0, 0, 0);
}

}  // namespace kelo::device
