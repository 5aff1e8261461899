#pragma once

#include <chrono>

namespace kelo::device {

// The waits of a reset that are the controller's due, whatever it does in
// the meantime: time it is given on purpose, not the slack of a poll. They
// stay however fast the controller turns out to be; the bench's floor of a
// whole reset counts them (scripts/bench/cli.sh).

// After the 1200-baud touch, before the boot loader is looked for: the
// controller leaves the bus and restarts into its boot loader.
inline constexpr std::chrono::milliseconds kTouchSettleDelay{500};

// After the setup image's end, before its status link is opened: the
// controller restarts into what was just written.
inline constexpr std::chrono::milliseconds kPauseAfterImage = std::chrono::seconds{2};

}  // namespace kelo::device
