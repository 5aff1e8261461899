#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "device/device_records.h"
#include "device/serial_port.h"
#include "device/usb_identity.h"

namespace kelo::device {

// The controller identity a port of the listing carries (a USB port with one
// of the controller's vendor and product IDs); nothing for any other port.
std::optional<UsbIdentity> controller_identity_of(const SerialPortInfo& port);

// The first controller port of the listing, in either mode. A listing that
// cannot be made counts as a listing without a controller.
std::optional<std::pair<DeviceInfo, DevicePort>> locate_device(SerialBackend& serial);

// The first boot-loader port (0x2341/0x0364) of the listing.
std::optional<DevicePort> locate_boot_port(SerialBackend& serial);

// Every controller port of the listing, in the listing's order; empty when
// the listing cannot be made.
std::vector<std::pair<DeviceInfo, DevicePort>> list_controllers(SerialBackend& serial);

// The controller port named `port_name` in the listing, if it is one.
std::optional<std::pair<DeviceInfo, DevicePort>> find_controller_port(SerialBackend& serial,
                                                                      const std::string& port_name);

}  // namespace kelo::device
