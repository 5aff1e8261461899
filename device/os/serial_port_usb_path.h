#pragma once

#include <optional>
#include <string>

namespace kelo::device {

// Where the USB device behind serial port `port_name` is plugged in (see
// device/usb_port_path.h); nothing when the system does not tell.
std::optional<std::string> serial_port_usb_path(const std::string& port_name);

}  // namespace kelo::device
