#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "device/device_error.h"

namespace kelo::cli {

// The values that kelo-reset's JSON writes as null when they are unknown.
inline nlohmann::ordered_json text_or_null(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}
// An empty cause is no cause.
inline nlohmann::ordered_json cause_or_null(const std::string& cause) {
  return cause.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(cause);
}
inline nlohmann::ordered_json error_or_null(const std::optional<device::DeviceError>& error) {
  return error ? nlohmann::ordered_json(device::to_string(*error)) : nlohmann::ordered_json(nullptr);
}

}  // namespace kelo::cli
