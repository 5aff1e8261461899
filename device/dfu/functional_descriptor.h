#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "device/dfu/dfu_protocol.h"
#include "device/usb_descriptor_types.h"

namespace kelo::device {

inline constexpr std::size_t kDfuFunctionalDescriptorLength = 9;

// The DFU functional descriptor's values (DFU 1.1, 9 bytes).
struct DfuFunctionalDescriptor {
  bool can_download = false;            // bmAttributes bit 0
  bool can_upload = false;              // bit 1
  bool manifestation_tolerant = false;  // bit 2
  bool will_detach = false;             // bit 3
  std::uint16_t detach_timeout_ms = 0;
  std::uint16_t transfer_size = 0;
  std::uint16_t dfu_version = 0;  // bcdDFUVersion: major byte, minor byte
  friend bool operator==(const DfuFunctionalDescriptor&, const DfuFunctionalDescriptor&) = default;
};

// Reads the fields at their DFU 1.1 offsets; nothing when fewer than 9
// bytes are at hand or the descriptor's bLength is below 9.
std::optional<DfuFunctionalDescriptor> read_functional_descriptor(std::span<const std::uint8_t> bytes);

enum class DescriptorSearch : std::uint8_t {
  Found,
  Truncated,        // a descriptor of type 0x21 shorter than 9 bytes: the device is unusable
  NotInExtraBytes,  // ask the device directly (GET_DESCRIPTOR 0x2100)
};

struct FunctionalDescriptorSearch {
  DescriptorSearch outcome = DescriptorSearch::NotInExtraBytes;
  DfuFunctionalDescriptor descriptor;  // meaningful when Found
};

// Looks for the functional descriptor in the configuration's extra bytes,
// then in those of every alternate setting in descriptor order. A block
// qualifies when its first descriptor has type 0x21.
FunctionalDescriptorSearch find_functional_descriptor(const UsbConfigDescriptor& config);

// Judges the device's answer to GET_DESCRIPTOR 0x2100: Found, Truncated, or
// NotInExtraBytes meaning that this configuration has no functional descriptor.
FunctionalDescriptorSearch read_functional_descriptor_reply(std::span<const std::uint8_t> reply);

}  // namespace kelo::device
