#include "device/os/usb_device_port_path.h"

#include "device/os/windows/usb_device_nodes.h"

namespace kelo::device {

// libusb's bus numbers are its own on Windows: the host controller comes
// from the one device node with these ports and IDs.
std::optional<std::string> usb_device_port_path(unsigned, std::span<const std::uint8_t> ports, UsbIds ids) {
  return port_path_of_device(present_usb_device_nodes(), ids, ports);
}

}  // namespace kelo::device
