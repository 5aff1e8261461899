#include "device/os/serial_port_usb_path.h"

namespace kelo::device {

// libserialport gives bus and address on Windows but not the hub ports, so
// the port's place on the bus stays unknown there and such a controller is
// told apart from the others by no path at all.
std::optional<std::string> serial_port_usb_path(const std::string&) { return std::nullopt; }

}  // namespace kelo::device
