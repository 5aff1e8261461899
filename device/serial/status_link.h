#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <expected>
#include <memory>
#include <string>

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
// CommunicationError (the answer could not be written), Disconnected (the
// port went away during the hunt: a pulled cable, worth looking for again).
asio::awaitable<std::expected<std::unique_ptr<SerialPort>, DeviceError>> open_status_link(
    DeviceServices& services, std::chrono::milliseconds handshake_window);

// Opens the controller's port `name` with the link's settings and raises DTR
// (a port that refuses DTR may still work). Null when it cannot be opened.
std::expected<std::unique_ptr<SerialPort>, SerialFailure> open_link_port(SerialBackend& serial,
                                                                         const std::string& name);

// Why an open port gave no handshake.
enum class HandshakeMiss : std::uint8_t {
  TimedOut,      // no 0xFF 0x55 before the deadline
  PortGone,      // the port's device left during the hunt or the answer
  AnswerFailed,  // the answer could not be written
};

// Hunts on an open port for 0xFF 0x55 until `deadline` (checked before each
// first byte) and answers it with the same two bytes.
asio::awaitable<std::expected<void, HandshakeMiss>> answer_handshake(SerialPort& port, Clock& clock,
                                                                     Clock::time_point deadline);

}  // namespace kelo::device
