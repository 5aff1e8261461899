#include "device/os/serial_port_usb_path.h"

#include "device/os/windows/usb_device_nodes.h"
#include "device/usb_location_path.h"

namespace kelo::device {

// The port's USB device node names its place by its location path; see
// device/usb_location_path.h for why Windows' paths look as they do.
std::optional<std::string> serial_port_usb_path(const std::string& port_name) {
  const auto device = usb_device_above_serial_port(port_name);
  if (!device) return std::nullopt;
  return port_path_of_node(present_usb_device_nodes(), *device);
}

}  // namespace kelo::device
