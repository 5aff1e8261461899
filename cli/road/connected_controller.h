#pragma once

#include <optional>
#include <string>
#include <vector>

#include "device/device_records.h"
#include "device/serial_port.h"

namespace kelo::cli {

// A controller as the serial listing shows it.
struct ConnectedController {
  std::string port;
  std::string serial;  // "-" when the port has none
  bool boot_mode = false;
  device::DeviceType type = device::DeviceType::Unknown;
  std::optional<std::string> usb_path;
};

// Every controller port of the listing, in the listing's order.
std::vector<ConnectedController> connected_controllers(const std::vector<device::SerialPortInfo>& ports);

// The order of a bench's slots: by USB path, its numbers compared as
// numbers ("1-2" before "1-10"); controllers without a path last, by port.
bool in_slot_order(const ConnectedController& left, const ConnectedController& right);

}  // namespace kelo::cli
