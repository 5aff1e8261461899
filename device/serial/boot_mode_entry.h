#pragma once

#include <asio/awaitable.hpp>
#include <expected>

#include "device/device_error.h"
#include "device/device_records.h"
#include "device/device_services.h"

namespace kelo::device {

// Switches the controller on `port` into its boot loader with a 1200-baud
// touch and returns the boot loader's port at the same place on the bus once
// it is listed (any boot loader's, when the place is unknown).
// Errors: Disconnected (not a controller's port, or it could not be
// opened), BootModeFail.
asio::awaitable<std::expected<DevicePort, DeviceError>> enter_boot_mode(DeviceServices& services,
                                                                        DevicePort port);

}  // namespace kelo::device
