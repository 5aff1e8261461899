#pragma once

#include <chrono>

namespace kelo::device {

// Blocks the calling thread for at least `duration`, and as little longer as
// the system allows. A DFU download sleeps once per block for the few
// milliseconds the device asks (bwPollTimeout); a plain sleep rounds each of
// them up to the system's timer granularity (15.6 ms on Windows by default,
// 50 microseconds of timer slack on Linux), which adds up over a download.
void precise_sleep(std::chrono::milliseconds duration);

}  // namespace kelo::device
