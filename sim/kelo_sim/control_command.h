#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace kelo::sim::umockdev {

// What a test, acting as the user, can do to the emulated controller while
// the program under test runs. One command per line on the control FIFO:
//   press-reset N   press the reset button N times in a row (2: boot loader)
//   unplug          pull the USB cable
//   plug            put it back
struct ControlCommand {
  enum class Kind { PressReset, Unplug, Plug };
  Kind kind = Kind::PressReset;
  int presses = 1;
};

// A clear message for anything else; blank lines and "#" comments are
// nothing (an empty message).
std::expected<ControlCommand, std::string> parse_control_command(std::string_view line);

}  // namespace kelo::sim::umockdev
