#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelo::device {

// Windows' port paths. Windows names a USB device's place by its location
// path ("PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(3)#USB(2)": the host
// controller, then the hub ports from the root hub down). libusb numbers
// Windows' buses its own way, so the Linux-style "bus-ports" path cannot be
// shared between the serial listing and libusb there. Both sides instead
// name a device by its host controller's location and its hub ports,
// "PCIROOT(0)#PCI(1400)#USBROOT(0)-3.2": the serial side reads it from the
// port's USB device node, the libusb side finds the one node with its hub
// ports and its vendor and product IDs. Whenever the answer is not unique
// (two nodes with one path, or two alike devices on the same ports of two
// host controllers) there is no path, and such a controller is reset alone.

// One USB device node of the system's device tree (never an interface of a
// composite device).
struct UsbDeviceNode {
  std::string instance_id;                  // "USB\VID_2341&PID_0064\KV-000001"
  std::vector<std::string> location_paths;  // DEVPKEY_Device_LocationPaths, in order
};

// The host controller and hub ports of a location path.
struct UsbLocation {
  std::string host;                 // up to and including "USBROOT(n)"
  std::vector<std::uint8_t> ports;  // from the root hub down
  bool operator==(const UsbLocation&) const = default;
};

// The location of a USB device's location path; nothing for a root hub, an
// interface ("...#USBMI(0)"), a path without USBROOT, or a malformed one.
std::optional<UsbLocation> usb_location_from_path(std::string_view location_path);

// "PCIROOT(0)#PCI(1400)#USBROOT(0)-3.2".
std::string format_usb_location(const UsbLocation& location);

// The vendor and product IDs of an instance ID "USB\VID_xxxx&PID_xxxx...".
struct UsbIds {
  std::uint16_t vendor_id;
  std::uint16_t product_id;
  bool operator==(const UsbIds&) const = default;
};
std::optional<UsbIds> usb_ids_from_instance_id(std::string_view instance_id);

// The path of the node `instance_id` (compared without regard to case), as
// the serial side finds it above a COM port; nothing when another node
// gives the same path.
std::optional<std::string> port_path_of_node(std::span<const UsbDeviceNode> nodes,
                                             std::string_view instance_id);

// The path of the device that libusb sees with these IDs on these hub
// ports: the one node that matches; nothing when none or several do.
std::optional<std::string> port_path_of_device(std::span<const UsbDeviceNode> nodes, UsbIds ids,
                                               std::span<const std::uint8_t> ports);

}  // namespace kelo::device
