#pragma once

#include <asio/awaitable.hpp>
#include <functional>
#include <optional>
#include <utility>

#include "device/device_records.h"
#include "device/device_services.h"

namespace kelo::device {

// Waits while a controller in its boot loader is restarted by hand (one
// press of its reset button) and returns it as it came back: in normal mode
// (listed in normal mode at any look, the press having started its
// firmware), or still in its boot loader after it left the bus, which means
// it has no valid image to start. Looks at the listing every 50 ms, so that
// a short restart is not missed, for as long as `go_on` says (always, by
// default: the user may take their time); nothing once it says stop.
asio::awaitable<std::optional<std::pair<DeviceInfo, DevicePort>>> await_restart(
    DeviceServices& services, const std::function<bool()>& go_on = {});

}  // namespace kelo::device
