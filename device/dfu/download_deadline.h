#pragma once

#include <chrono>
#include <cstdint>

#include "device/clock.h"

namespace kelo::device {

// How long the download of one image may take in all. A real boot loader
// writes a KiB in well under 0.2 s (erase, write and read-back together);
// the base covers a few of the longest single waits (a mass erase). One
// that asks for more, say 59 s per block, is given up at the allowance
// instead of keeping the write busy for hours.
inline constexpr std::chrono::milliseconds kDownloadBaseAllowance{300'000};
inline constexpr std::chrono::milliseconds kDownloadAllowancePerKiB{1'000};

// The base and the allowance of every KiB begun: 480 s for 180 KiB.
std::chrono::milliseconds download_allowance(std::uint64_t image_bytes);

// The end of one download's allowance, from when it is made.
class DownloadDeadline {
 public:
  DownloadDeadline(Clock& clock, std::uint64_t image_bytes);

  std::chrono::milliseconds allowance() const { return allowance_; }
  bool passed() const { return clock_.now() >= end_; }
  // What is left of the allowance; zero once it has passed.
  std::chrono::milliseconds left() const;

 private:
  Clock& clock_;
  std::chrono::milliseconds allowance_;
  Clock::time_point end_;
};

}  // namespace kelo::device
