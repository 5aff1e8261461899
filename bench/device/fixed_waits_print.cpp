// The device link's fixed waits of one reset, as device/fixed_waits.h has
// them, one "name milliseconds" line each, for the floor of a reset
// (scripts/bench/cli.sh), so that the bench never copies a number by hand.
#include <cstdio>

#include "device/fixed_waits.h"

int main() {
  std::printf("touch_settle_ms %lld\n", static_cast<long long>(kelo::device::kTouchSettleDelay.count()));
  std::printf("pause_after_image_ms %lld\n", static_cast<long long>(kelo::device::kPauseAfterImage.count()));
  return 0;
}
