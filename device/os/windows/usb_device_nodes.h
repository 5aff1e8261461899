#pragma once

#include <optional>
#include <string>
#include <vector>

#include "device/usb_location_path.h"

namespace kelo::device {

// The USB device nodes present in the system's device tree (enumerator
// "USB"; the interfaces of composite devices left out), with their
// location paths. Empty when the system gives none. Windows only.
std::vector<UsbDeviceNode> present_usb_device_nodes();

// The instance ID of the USB device node that serial port `port_name`
// ("COM5") belongs to: the port's node and its parents, up to the first
// USB device that is not an interface of a composite device. Nothing for a
// port that is not there or not on USB. Windows only.
std::optional<std::string> usb_device_above_serial_port(const std::string& port_name);

}  // namespace kelo::device
