/*
 * Finds and decodes the nine-byte DFU functional descriptor. Both search functions first test a
 * block's type byte and then let judge_block tell a usable descriptor from one that is too short,
 * which keeps "present but unusable" apart from "absent". The first block of the right type ends
 * the search, even when it is truncated.
 */
#include "device/dfu/functional_descriptor.h"

namespace kelo::device {

namespace {

// Does no bounds check: the caller must make sure that offset + 1 lies inside `bytes`. The bytes
// 00 08 give 0x0800, or 2048.
std::uint16_t little_endian16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// In a USB descriptor byte 0 is the length and byte 1 the type. An empty or one-byte block has no
// type and does not match.
bool starts_with_functional_descriptor(std::span<const std::uint8_t> block) {
  return block.size() >= 2 && block[1] == kDfuFunctionalDescriptorType;
}

FunctionalDescriptorSearch judge_block(std::span<const std::uint8_t> block) {
  if (auto descriptor = read_functional_descriptor(block)) {
    return {DescriptorSearch::Found, *descriptor};
  }
  return {DescriptorSearch::Truncated, {}};
}

}  // namespace

std::optional<DfuFunctionalDescriptor> read_functional_descriptor(std::span<const std::uint8_t> bytes) {
  // Both the bytes at hand and the descriptor's own bLength must cover the
  // nine bytes: a shorter descriptor (DFU 1.0 has seven) may be followed by
  // other descriptors whose bytes are not its fields.
  if (bytes.size() < kDfuFunctionalDescriptorLength || bytes[0] < kDfuFunctionalDescriptorLength) {
    return std::nullopt;
  }
  const std::uint8_t attributes = bytes[2];
  DfuFunctionalDescriptor descriptor;
  descriptor.can_download = (attributes & kDfuCanDownload) != 0;
  descriptor.can_upload = (attributes & 0x02) != 0;
  descriptor.manifestation_tolerant = (attributes & kDfuManifestationTolerant) != 0;
  descriptor.will_detach = (attributes & kDfuWillDetach) != 0;
  descriptor.detach_timeout_ms = little_endian16(bytes, 3);
  descriptor.transfer_size = little_endian16(bytes, 5);
  descriptor.dfu_version = little_endian16(bytes, 7);
  return descriptor;
}

FunctionalDescriptorSearch find_functional_descriptor(const UsbConfigDescriptor& config) {
  if (starts_with_functional_descriptor(config.extra)) return judge_block(config.extra);
  for (const auto& interface : config.interfaces) {
    for (const auto& alt : interface.alt_settings) {
      if (starts_with_functional_descriptor(alt.extra)) return judge_block(alt.extra);
    }
  }
  return {DescriptorSearch::NotInExtraBytes, {}};
}

FunctionalDescriptorSearch read_functional_descriptor_reply(std::span<const std::uint8_t> reply) {
  if (!starts_with_functional_descriptor(reply)) return {DescriptorSearch::NotInExtraBytes, {}};
  return judge_block(reply);
}

}  // namespace kelo::device
