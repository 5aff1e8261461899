#pragma once

#include <string>

#include "device/scope/bus_scope.h"

namespace kelo::cli {

using device::BusScope;

// The scopes of one controller's reset, for its serial ports and its USB
// devices. They differ only for a controller whose place is unknown: its
// serial port is one without a place, while on USB, where the system may
// still give places, it takes any device, as it is reset alone.
struct ControllerScope {
  BusScope serial;
  BusScope usb;

  static ControllerScope everything() { return {BusScope::everything(), BusScope::everything()}; }
  static ControllerScope at(const std::string& port_path) {
    return {BusScope::at(port_path), BusScope::at(port_path)};
  }
  static ControllerScope unplaced() { return {BusScope::unplaced(), BusScope::everything()}; }
};

}  // namespace kelo::cli
