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

}  // namespace kelo::cli
