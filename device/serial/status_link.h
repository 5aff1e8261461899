#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <expected>
#include <memory>

#include "device/device_error.h"
#include "device/device_services.h"
#include "device/serial_port.h"

namespace kelo::device {

// The controller's serial port while the setup image reports on it:
// 9600 8N1, 500 ms per read and write, DTR and RTS low at first.
inline constexpr SerialSettings kStatusLinkSettings{
    .baud_rate = 9600, .dtr = false, .rts = false, .timeout = std::chrono::milliseconds{500}};

// How long install_program gives the setup image to greet us.
inline constexpr std::chrono::milliseconds kHandshakeWindow{3000};

// Between two tries to find and open the port, so that a controller that is
// still restarting does not cost a whole core.
inline constexpr std::chrono::milliseconds kOpenRetryPause{50};

// Finds the controller's port, opens it (exclusively), raises DTR and waits
// for the setup image's 0xFF 0x55, which it answers with the same two bytes.
// The window counts from the call, so time spent waiting for the port
// shortens the hunt. The port is closed again on every failure.
// Errors: Timeout (no port or no handshake in the window),
// CommunicationError (the answer could not be written).
asio::awaitable<std::expected<std::unique_ptr<SerialPort>, DeviceError>> open_status_link(
    DeviceServices& services, std::chrono::milliseconds handshake_window);

}  // namespace kelo::device
