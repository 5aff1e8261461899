#pragma once

#include <windows.h>

namespace kelo::test {

// Open handles of this process, found by asking the system about each
// possible handle value: a handle a test leaves behind shows here.
// (GetProcessHandleCount answers 0 under Wine, and listing the system's
// whole handle table while other programs start and end has brought
// Wine's server down.) Handle values are multiples of 4 and reused from the
// lowest; a test process holds a few dozen.
inline long open_handle_count() {
  constexpr ULONG_PTR kHighestProbed = 0x4000;
  long count = 0;
  for (ULONG_PTR value = 4; value <= kHighestProbed; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

}  // namespace kelo::test

namespace kelo::test {

// Handles that `times` calls leave open. A leak shows once per call; the
// system may keep one of its own now and then (Wine opens some lazily), so
// a caller allows less than one per call.
template <typename Call>
long handles_left_by(Call&& call, int times = 5) {
  call();  // what the first call opens for the process's life is not a leak
  const long before = open_handle_count();
  for (int i = 0; i < times; ++i) call();
  return open_handle_count() - before;
}

}  // namespace kelo::test
