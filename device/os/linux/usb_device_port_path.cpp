#include "device/os/usb_device_port_path.h"

#include "device/usb_port_path.h"

namespace kelo::device {

// libusb's bus numbers are the kernel's, as in sysfs.
std::optional<std::string> usb_device_port_path(unsigned bus, std::span<const std::uint8_t> ports, UsbIds) {
  return format_usb_port_path(bus, ports);
}

}  // namespace kelo::device
