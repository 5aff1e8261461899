/*
 * Holds the table of USB ids that count as a controller, together with the device type and mode
 * each pair implies.
 */
#pragma once

#include <cstdint>
#include <optional>

#include "device/device_records.h"

namespace kelo::device {

inline constexpr std::uint16_t kArduinoVendorId = 0x2341;
inline constexpr std::uint16_t kKeloVendorId = 0x35D1;
// The boot loader shares its vendor id with normal-mode rows, so the vendor alone never tells the
// mode; the product id has to be compared as well.
inline constexpr std::uint16_t kBootLoaderVendorId = kArduinoVendorId;
inline constexpr std::uint16_t kBootLoaderProductId = 0x0364;

struct UsbIdentity {
  std::uint16_t vendor_id;
  std::uint16_t product_id;
  // Unknown in the boot-mode row: that identity does not reveal the model.
  DeviceType type;
  bool boot_mode;
};

// Every USB identity under which a controller shows up, in normal and boot mode.
inline constexpr UsbIdentity kControllerIdentities[] = {
    {kArduinoVendorId, 0x0064, DeviceType::Lumo, false},
    {kArduinoVendorId, 0x0164, DeviceType::Vanta, false},
    {kArduinoVendorId, 0x0264, DeviceType::Ostrix, false},
    {kArduinoVendorId, kBootLoaderProductId, DeviceType::Unknown, true},
    {kKeloVendorId, 0x0064, DeviceType::Lumo, false},
    {kKeloVendorId, 0x0164, DeviceType::Vanta, false},
    {kKeloVendorId, 0x0264, DeviceType::Ostrix, false},
};

std::optional<UsbIdentity> find_controller_identity(std::uint16_t vendor_id,
                                                    std::uint16_t product_id) noexcept;

}  // namespace kelo::device
