#pragma once

#include <expected>
#include <optional>
#include <string>

#include "device/device_records.h"
#include "host/commands/json_args.h"

namespace kelo::host {

// Reads a DevicePort given as {"portName": string, "isDfu": bool} (both
// required, each at most once, other members ignored; "usbPath", a string or
// null, optional) or as the array [portName, isDfu]. The error describes
// what is wrong.
std::expected<device::DevicePort, std::string> read_device_port(const JsonArgs& argument);

// The optional member "usbPath" of an argument object: where the controller
// a command works on is plugged in. Absent or null: nothing (the whole bus).
std::expected<std::optional<std::string>, std::string> read_usb_path(const JsonArgs& arguments);

}  // namespace kelo::host
