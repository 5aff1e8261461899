#pragma once

#include <cstdint>
#include <string_view>

namespace kelo::device {

// The one error enumeration of every device operation. It reaches the page
// only as its name; internal causes never travel with it.
enum class DeviceError : std::uint8_t {
  NotFound = 0,
  Disconnected = 1,
  BootModeFail = 2,
  UsbError = 3,
  FileNotFound = 4,
  InvalidHash = 5,
  UploadError = 6,
  CommunicationError = 7,
  MalformedTLV = 8,
  Timeout = 9,
  RtcError = 10,
};

std::string_view to_string(DeviceError error) noexcept;

}  // namespace kelo::device
