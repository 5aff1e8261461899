#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelo::device {

// A USB device's place on the bus: the bus number, then the hub ports from
// the root hub down, "1-4" or "3-1.2" (the name Linux gives the device in
// sysfs). It does not change when the device leaves the bus and comes back
// on the same port, which a controller does at every change of mode.
std::string format_usb_port_path(unsigned bus, std::span<const std::uint8_t> ports);

// The path when `name` is one ("1-4", "3-1.2"); nothing for a root hub
// ("usb1"), an interface ("1-4:1.0") or anything else.
std::optional<std::string> usb_port_path_from_name(std::string_view name);

}  // namespace kelo::device
