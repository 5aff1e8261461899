#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelo::device {

enum class DeviceType : std::uint8_t { Unknown = 0, Lumo = 1, Vanta = 2, Ostrix = 3 };
enum class DeviceStatus : std::uint8_t { NotConfigured = 0, NeedsUpdate = 1, UpToDate = 2, Unknown = 3 };

std::string_view to_string(DeviceType type) noexcept;
std::string_view to_string(DeviceStatus status) noexcept;

// A controller's serial port, whether the controller runs its boot loader,
// and where it is plugged in (its USB port path, the same in every mode;
// empty when the platform cannot say).
struct DevicePort {
  std::string portName;
  bool isDfu = false;
  std::optional<std::string> usbPath;
  friend bool operator==(const DevicePort&, const DevicePort&) = default;
};

// Description of a found controller.
struct DeviceInfo {
  std::string deviceModel;
  DeviceType deviceType = DeviceType::Unknown;
  std::string serial;
  DeviceStatus status = DeviceStatus::Unknown;
  std::optional<std::string> version;
  std::optional<std::string> updatedAt;
  friend bool operator==(const DeviceInfo&, const DeviceInfo&) = default;
};

}  // namespace kelo::device
