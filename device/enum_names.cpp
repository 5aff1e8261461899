// Names of the device link's enumerations, as they travel in JSON.
#include "device/device_error.h"
#include "device/device_records.h"
#include "device/install_status.h"

namespace kelo::device {

// Each name is spelled out, so renaming an enumerator does not change the JSON by itself, while
// editing a string does. The views point at literals and stay valid for the whole run.
std::string_view to_string(DeviceError error) noexcept {
  switch (error) {
    case DeviceError::NotFound:
      return "NotFound";
    case DeviceError::Disconnected:
      return "Disconnected";
    case DeviceError::BootModeFail:
      return "BootModeFail";
    case DeviceError::UsbError:
      return "UsbError";
    case DeviceError::FileNotFound:
      return "FileNotFound";
    case DeviceError::InvalidHash:
      return "InvalidHash";
    case DeviceError::UploadError:
      return "UploadError";
    case DeviceError::CommunicationError:
      return "CommunicationError";
    case DeviceError::MalformedTLV:
      return "MalformedTLV";
    case DeviceError::Timeout:
      return "Timeout";
    case DeviceError::RtcError:
      return "RtcError";
  }
  // A value outside the enumeration comes out as "NotFound", which a reader of the JSON cannot
  // tell from a real NotFound.
  return "NotFound";
}

std::string_view to_string(DeviceType type) noexcept {
  switch (type) {
    case DeviceType::Unknown:
      return "Unknown";
    case DeviceType::Lumo:
      return "Lumo";
    case DeviceType::Vanta:
      return "Vanta";
    case DeviceType::Ostrix:
      return "Ostrix";
  }
  // Here the fallback shares its text with a regular enumerator, so an out-of-range type reads as
  // an unknown device.
  return "Unknown";
}

std::string_view to_string(DeviceStatus status) noexcept {
  switch (status) {
    case DeviceStatus::NotConfigured:
      return "NotConfigured";
    case DeviceStatus::NeedsUpdate:
      return "NeedsUpdate";
    case DeviceStatus::UpToDate:
      return "UpToDate";
    case DeviceStatus::Unknown:
      return "Unknown";
  }
  return "Unknown";
}

// emit_install_status puts this name between JSON quotes without escaping it, so a name must not
// contain quotes, backslashes or control characters.
std::string_view to_string(InstallStatus status) noexcept {
  switch (status) {
    case InstallStatus::Unknown:
      return "Unknown";
    case InstallStatus::Success:
      return "Success";
    case InstallStatus::Error:
      return "Error";
    case InstallStatus::CryptochipInitStart:
      return "CryptochipInitStart";
    case InstallStatus::CryptochipInitSuccess:
      return "CryptochipInitSuccess";
    case InstallStatus::CryptochipInitError:
      return "CryptochipInitError";
    case InstallStatus::MemoryInitStart:
      return "MemoryInitStart";
    case InstallStatus::MemoryInitSuccess:
      return "MemoryInitSuccess";
    case InstallStatus::MemoryInitError:
      return "MemoryInitError";
    case InstallStatus::FirmwareInstallStart:
      return "FirmwareInstallStart";
    case InstallStatus::FirmwareInstallSuccess:
      return "FirmwareInstallSuccess";
    case InstallStatus::FirmwareInstallError:
      return "FirmwareInstallError";
    case InstallStatus::InitComplete:
      return "InitComplete";
  }
  return "Unknown";
}

// The device's byte values differ from the enumerators' own numbers, so a cast cannot replace this
// table: byte 0x10 is CryptochipInitStart, whose enumerator is 3, and 0x80 is InitComplete, whose
// enumerator is 12. From 0x10 to 0x32 the high digit selects the stage and the low digit tells
// start (0), success (1) or error (2); 0x21 is thus MemoryInitSuccess.
InstallStatus install_status_from_byte(std::uint8_t byte) noexcept {
  switch (byte) {
    case 0x01:
      return InstallStatus::Success;
    case 0x02:
      return InstallStatus::Error;
    case 0x10:
      return InstallStatus::CryptochipInitStart;
    case 0x11:
      return InstallStatus::CryptochipInitSuccess;
    case 0x12:
      return InstallStatus::CryptochipInitError;
    case 0x20:
      return InstallStatus::MemoryInitStart;
    case 0x21:
      return InstallStatus::MemoryInitSuccess;
    case 0x22:
      return InstallStatus::MemoryInitError;
    case 0x30:
      return InstallStatus::FirmwareInstallStart;
    case 0x31:
      return InstallStatus::FirmwareInstallSuccess;
    case 0x32:
      return InstallStatus::FirmwareInstallError;
    case 0x80:
      return InstallStatus::InitComplete;
    // Byte 0x00 also lands here. An unlisted byte is not an error at this level; the caller has to
    // decide what Unknown means for it.
    default:
      return InstallStatus::Unknown;
  }
}

}  // namespace kelo::device
