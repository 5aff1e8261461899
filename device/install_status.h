#pragma once

#include <cstdint>
#include <string_view>

namespace kelo::device {

// Progress values of the setup image and of the program installation,
// told through DeviceEvents::install_status.
enum class InstallStatus : std::uint8_t {
  Unknown = 0,
  Success,
  Error,
  CryptochipInitStart,
  CryptochipInitSuccess,
  CryptochipInitError,
  MemoryInitStart,
  MemoryInitSuccess,
  MemoryInitError,
  FirmwareInstallStart,
  FirmwareInstallSuccess,
  FirmwareInstallError,
  InitComplete,
};

std::string_view to_string(InstallStatus status) noexcept;

// Maps a status byte of the setup image; bytes it does not list are Unknown.
InstallStatus install_status_from_byte(std::uint8_t byte) noexcept;

}  // namespace kelo::device
