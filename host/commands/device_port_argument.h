#pragma once

#include <expected>
#include <string>

#include "device/device_records.h"
#include "host/commands/json_args.h"

namespace kelo::host {

// Reads a DevicePort given as {"portName": string, "isDfu": bool} (both
// required, each at most once, other members ignored) or as the array
// [portName, isDfu]. The error describes what is wrong.
std::expected<device::DevicePort, std::string> read_device_port(const JsonArgs& argument);

}  // namespace kelo::host
