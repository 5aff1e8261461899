#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <expected>

#include "device/clock.h"
#include "device/device_error.h"
#include "device/event_sink.h"
#include "device/serial_port.h"

namespace kelo::device {

// Silence after the last status report that ends the watch.
inline constexpr std::chrono::milliseconds kStatusWatchWindow = std::chrono::seconds{180};
// Hunt window of each frame read.
inline constexpr std::chrono::milliseconds kFrameHuntWindow{250};

// Emits one "install-status" event per status report of the setup image
// until MemoryInitSuccess has been emitted. Error reports do not end it;
// 180 s without any report does (Timeout). The port stays open.
asio::awaitable<std::expected<void, DeviceError>> watch_setup_status(SerialPort& port, Clock& clock,
                                                                     EventSink& events);

}  // namespace kelo::device
