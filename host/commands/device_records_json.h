#pragma once

#include <string>
#include <utility>
#include <vector>

#include "device/device_records.h"

// The device records as the page reads them: compact JSON with members in
// their fixed order.
namespace kelo::host {

std::string to_json(const device::DevicePort& port);
std::string to_json(const device::DeviceInfo& info);
// The find_device answer: [DeviceInfo, DevicePort].
std::string to_json(const device::DeviceInfo& info, const device::DevicePort& port);

// The list_devices answer: [[DeviceInfo, DevicePort], ...].
std::string to_json(const std::vector<std::pair<device::DeviceInfo, device::DevicePort>>& controllers);

}  // namespace kelo::host
