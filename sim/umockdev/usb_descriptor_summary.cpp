/*
 * Copies identity fields and the interfaces of one configuration out of raw descriptor bytes.
 * Descriptors start with their length and type, so the walk hops by length and checks that the
 * bytes are there before reading them.
 */
#include "sim/umockdev/usb_descriptor_summary.h"

namespace kelo::sim::umockdev {

namespace {

constexpr std::uint8_t kDeviceDescriptor = 0x01;
constexpr std::uint8_t kConfigurationDescriptor = 0x02;
constexpr std::uint8_t kInterfaceDescriptor = 0x04;

std::uint16_t little_endian16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

}  // namespace

std::optional<DescriptorSummary> summarise_descriptors(std::span<const std::uint8_t> raw) {
  if (raw.size() < 18 || raw[0] < 18 || raw[1] != kDeviceDescriptor) return std::nullopt;
  DescriptorSummary summary;
  summary.device_class = raw[4];
  summary.vendor_id = little_endian16(raw, 8);
  summary.product_id = little_endian16(raw, 10);
  summary.bcd_device = little_endian16(raw, 12);
  summary.num_configurations = raw[17];

  std::size_t offset = raw[0];
  if (offset + 9 > raw.size() || raw[offset + 1] != kConfigurationDescriptor) return summary;
  summary.configuration_value = raw[offset + 5];
  // Clamps a total length that claims more bytes than were supplied.
  const std::size_t config_end = std::min<std::size_t>(raw.size(), offset + little_endian16(raw, offset + 2));
  // A stated length of 0 would leave the walk on the configuration descriptor, so the standard 9
  // bytes are skipped instead.
  offset += raw[offset] == 0 ? 9 : raw[offset];

  while (offset + 2 <= config_end) {
    const std::uint8_t length = raw[offset];
    // Length 0 would never advance, and length 1 has no room for the type byte.
    if (length < 2 || offset + length > config_end) break;
    if (raw[offset + 1] == kInterfaceDescriptor && length >= 9 && raw[offset + 3] == 0) {
      summary.interfaces.push_back(
          {raw[offset + 2], raw[offset + 5], raw[offset + 6], raw[offset + 7], raw[offset + 4]});
    }
    offset += length;
  }
  return summary;
}

}  // namespace kelo::sim::umockdev
