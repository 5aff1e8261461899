#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <expected>
#include <memory>

#include "device/clock.h"
#include "device/device_error.h"
#include "device/device_services.h"
#include "device/serial_port.h"

namespace kelo::device {

// Between two looks for a controller that has left the bus: the pace of the
// wizard's own find poll, so a pulled cable costs no more than waiting for a
// plugged one.
inline constexpr std::chrono::milliseconds kRelookPause{250};

// After the status link's port has gone (a pulled cable, a bumped
// connector): looks for the controller's port again until `deadline`, one
// listing per pause. When it is back with the setup image's identity, opens
// it and answers the handshake again (each try's hunt ends at the deadline at
// the latest); a port that gives no handshake is closed and looked for again.
// Errors: Timeout (nothing came back in time), CommunicationError (the
// controller came back in its boot loader, so the setup image no longer runs,
// or the answer could not be written).
asio::awaitable<std::expected<std::unique_ptr<SerialPort>, DeviceError>> reopen_status_link(
    DeviceServices& services, Clock::time_point deadline);

}  // namespace kelo::device
