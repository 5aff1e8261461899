#include "device/dfu/download_deadline.h"

namespace kelo::device {

std::chrono::milliseconds download_allowance(std::uint64_t image_bytes) {
  constexpr std::uint64_t kKiB = 1024;
  const auto kib_begun = static_cast<std::chrono::milliseconds::rep>((image_bytes + kKiB - 1) / kKiB);
  return kDownloadBaseAllowance + kDownloadAllowancePerKiB * kib_begun;
}

DownloadDeadline::DownloadDeadline(Clock& clock, std::uint64_t image_bytes)
    : clock_(clock), allowance_(download_allowance(image_bytes)), end_(clock.now() + allowance_) {}

std::chrono::milliseconds DownloadDeadline::left() const {
  const auto now = clock_.now();
  if (now >= end_) return std::chrono::milliseconds{0};
  return std::chrono::ceil<std::chrono::milliseconds>(end_ - now);
}

}  // namespace kelo::device
