#pragma once

#include <asio/awaitable.hpp>
#include <expected>

#include "device/device_error.h"
#include "device/device_services.h"
#include "device/device_events.h"

namespace kelo::device {

// Writes "firmware/setup.bin" into the controller, switching it into its
// boot loader first when it runs its normal firmware; tells the write's
// progress to `events`. Both images are first checked against
// "firmware/SHA256SUMS": InvalidHash, with nothing changed on the controller.
asio::awaitable<std::expected<void, DeviceError>> install_setup(DeviceServices& services,
                                                                DeviceEvents& events);

// Follows the setup image's progress until the memory is ready, then writes
// "firmware/program.bin"; tells the status reports and the write's progress
// to `events`. The program image is checked against
// "firmware/SHA256SUMS" again before the touch (InvalidHash, the setup image
// left running). A cable pulled and plugged back while the setup image
// reports costs only the time it was out; one that brings the controller
// back in its boot loader ends the command with CommunicationError.
asio::awaitable<std::expected<void, DeviceError>> install_program(DeviceServices& services,
                                                                  DeviceEvents& events);

}  // namespace kelo::device
