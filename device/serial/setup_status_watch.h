#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <expected>
#include <memory>

#include "device/device_error.h"
#include "device/device_services.h"
#include "device/device_events.h"
#include "device/serial_port.h"

namespace kelo::device {

// Silence after the last status report that ends the watch.
inline constexpr std::chrono::milliseconds kStatusWatchWindow = std::chrono::seconds{180};
// Hunt window of each frame read.
inline constexpr std::chrono::milliseconds kFrameHuntWindow{250};

// Emits one "install-status" event per status report of the setup image
// until MemoryInitSuccess has been emitted. Error reports do not end it;
// 180 s without any report does (Timeout), also in the middle of a frame
// that is still coming in.
//
// `link` is the open status link, or null when its port went away before the
// watch began. A port that goes away (a pulled cable) is closed at once;
// within what is left of the window the controller is looked for again
// (reopen_status_link), and once it is back with the setup image the watch
// reads on, emitting its reports again from the first. On success `link`
// holds the live link for the caller.
// Errors: Timeout, CommunicationError (the controller came back in another
// mode, or the link could not be answered).
asio::awaitable<std::expected<void, DeviceError>> watch_setup_status(DeviceServices& services,
                                                                     std::unique_ptr<SerialPort>& link,
                                                                     DeviceEvents& events);

}  // namespace kelo::device
