#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "sim/model/controller_config.h"

namespace kelo::sim::umockdev {

// What a test, acting as the user or as the world around the controller,
// can do to the emulated controller while the program under test runs. One
// command per line on the control FIFO:
//   press-reset N   press the reset button N times in a row (2: boot loader)
//   unplug          pull the USB cable
//   plug            put it back
//   hold-port       another program holds the serial port (opens are refused)
//   release-port    it lets go
//   refuse-settings the serial port refuses its line settings (an open fails
//                   while applying them, after the port itself has opened)
//   accept-settings it takes them again
//   rename          the controller's next appearance on the bus, in whatever
//                   mode, is under new port names (kept from then on)
//   release-work    the boot loader's held flash work goes on (hold-work)
//   at PHASE [N] ACTION
//                   when PHASE comes for the N-th time from now (default 1):
//     unplug [back MS]        the cable is pulled (and plugged back MS later)
//     dfu-error STATUS        the flash work fails with errWRITE, errVERIFY...
//     stall-getstatus [TIMES] the next GETSTATUS requests stall (0: for ever)
//     silence                 the setup image falls silent
//     rename                  the next appearance is under new port names
//     hold-work               the flash work stays unfinished (dfuDNBUSY)
//                             until release-work
// PHASE: touch, usb-open, erase, set-address, data-block, end-of-image,
// manifest, handshake, handshake-answered, status-step.
// Any command may start with "controller N" (1 for the first on the bus, the
// default) to act on another controller of a bench.
struct ControlCommand {
  enum class Kind {
    PressReset,
    Unplug,
    Plug,
    HoldPort,
    ReleasePort,
    RefuseSettings,
    AcceptSettings,
    Rename,
    ReleaseWork,
    AtPhase
  };
  enum class Action { Unplug, DfuError, StallGetStatus, Silence, Rename, HoldWork };
  Kind kind = Kind::PressReset;
  std::size_t controller = 0;  // index on the bus
  int presses = 1;
  // AtPhase only.
  Phase phase = Phase::Touch;
  unsigned occurrence = 1;  // counted from the moment the command arrives
  Action action = Action::Unplug;
  std::optional<std::chrono::milliseconds> back_after;
  dfu::Status status = dfu::Status::ErrWrite;
  unsigned times = 1;
};

// A clear message for anything else; blank lines and "#" comments are
// nothing (an empty message).
std::expected<ControlCommand, std::string> parse_control_command(std::string_view line);

}  // namespace kelo::sim::umockdev
