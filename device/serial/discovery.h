#pragma once

#include <optional>
#include <utility>

#include "device/device_records.h"
#include "device/serial_port.h"

namespace kelo::device {

// The first controller port of the listing, in either mode. A listing that
// cannot be made counts as a listing without a controller.
std::optional<std::pair<DeviceInfo, DevicePort>> locate_device(SerialBackend& serial);

// The first boot-loader port (0x2341/0x0364) of the listing.
std::optional<DevicePort> locate_boot_port(SerialBackend& serial);

}  // namespace kelo::device
