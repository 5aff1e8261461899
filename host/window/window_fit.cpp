#include "host/window/window_fit.h"

namespace kelo::host {

int main_window_height(int physical_height, double scale_factor) {
  // A system that reports no scale means 100 %.
  const double scale = scale_factor > 0 ? scale_factor : 1.0;
  const double logical_height = physical_height / scale;
  // Scales such as 1.2 are inexact in binary: 1080 / 1.2 must still count as 900.
  constexpr double kRoundingSlack = 1e-6;
  return logical_height <= kSmallMonitorHeight + kRoundingSlack ? kShortWindowHeight : kTallWindowHeight;
}

}  // namespace kelo::host
