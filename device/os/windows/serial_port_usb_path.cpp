#include "device/os/serial_port_usb_path.h"

namespace kelo::device {

// libserialport names only the port of the nearest hub on Windows, and
// libusb numbers Windows' buses its own way, so a path that both sides
// would agree on cannot be built from it: the place stays unknown, and a
// controller on such a port is reset alone.
std::optional<std::string> serial_port_usb_path(const std::string&) { return std::nullopt; }

}  // namespace kelo::device
