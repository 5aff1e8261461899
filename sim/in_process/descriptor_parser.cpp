#include "sim/in_process/descriptor_parser.h"

#include <algorithm>
#include <optional>

namespace kelo::sim {

namespace {

using device::UsbFailure;

constexpr std::uint8_t kDeviceType = 0x01;
constexpr std::uint8_t kConfigType = 0x02;
constexpr std::uint8_t kInterfaceType = 0x04;
constexpr std::uint8_t kEndpointType = 0x05;
constexpr std::size_t kMaxInterfaces = 32;
constexpr std::size_t kMaxEndpoints = 32;

std::unexpected<UsbFailure> malformed() { return std::unexpected(UsbFailure::Io); }

bool is_structural(std::uint8_t type) {
  return type == kEndpointType || type == kInterfaceType || type == kConfigType || type == kDeviceType;
}

// Walks the bytes one descriptor at a time.
class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t left() const { return bytes_.size() - at_; }
  bool has_header() const { return left() >= 2; }
  std::uint8_t length() const { return bytes_[at_]; }
  std::uint8_t type() const { return bytes_[at_ + 1]; }
  std::span<const std::uint8_t> here(std::size_t n) const { return bytes_.subspan(at_, n); }
  void skip(std::size_t n) { at_ += n; }
  std::size_t position() const { return at_; }
  std::span<const std::uint8_t> between(std::size_t from) const { return bytes_.subspan(from, at_ - from); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

enum class ExtraEnd { Structural, End, Truncated };

// Skips class and vendor descriptors up to the next structural one. A
// descriptor announcing more bytes than are left ends the walk (libusb warns
// and keeps what it has); one shorter than its header is an error.
std::expected<ExtraEnd, UsbFailure> skip_extra(Cursor& cursor) {
  while (cursor.has_header()) {
    if (cursor.length() < 2) return malformed();
    if (cursor.length() > cursor.left()) return ExtraEnd::Truncated;
    if (is_structural(cursor.type())) return ExtraEnd::Structural;
    cursor.skip(cursor.length());
  }
  return ExtraEnd::End;
}

// The endpoints of one alternate setting (their details are not kept). An
// unexpected or truncated descriptor ends the list, as in libusb.
std::expected<void, UsbFailure> parse_endpoints(Cursor& cursor, std::uint8_t count) {
  for (std::uint8_t i = 0; i < count; ++i) {
    if (!cursor.has_header()) return malformed();
    if (cursor.type() != kEndpointType) return {};
    if (cursor.length() < 7) return malformed();
    if (cursor.length() > cursor.left()) return {};
    cursor.skip(cursor.length());
    // Class and vendor descriptors of an endpoint belong to the endpoint: skipped.
    auto end = skip_extra(cursor);
    if (!end) return std::unexpected(end.error());
    if (*end == ExtraEnd::Truncated) return {};
  }
  return {};
}

// One interface: its alternate settings, as long as they carry its number.
// Nothing parsable gives an interface without alternate settings.
std::expected<device::UsbInterface, UsbFailure> parse_interface(Cursor& cursor) {
  device::UsbInterface interface;
  std::optional<std::uint8_t> number;
  while (cursor.left() >= 9) {
    if (cursor.type() != kInterfaceType) break;
    if (cursor.length() < 9) return malformed();
    if (cursor.length() > cursor.left()) break;
    const auto d = cursor.here(9);
    if (number && d[2] != *number) break;
    number = d[2];
    device::UsbAltSetting alt;
    alt.interface_number = d[2];
    alt.alternate_setting = d[3];
    alt.interface_class = d[5];
    alt.interface_subclass = d[6];
    alt.interface_protocol = d[7];
    alt.interface_string_index = d[8];
    const auto endpoints = d[4];
    if (endpoints > kMaxEndpoints) return malformed();
    cursor.skip(cursor.length());

    const auto extra_start = cursor.position();
    auto end = skip_extra(cursor);
    if (!end) return std::unexpected(end.error());
    if (*end == ExtraEnd::Truncated) {  // libusb keeps the setting, without its extra bytes
      interface.alt_settings.push_back(std::move(alt));
      break;
    }
    const auto extra = cursor.between(extra_start);
    alt.extra.assign(extra.begin(), extra.end());
    if (auto ok = parse_endpoints(cursor, endpoints); !ok) return std::unexpected(ok.error());
    interface.alt_settings.push_back(std::move(alt));
  }
  return interface;
}

}  // namespace

std::expected<device::UsbDeviceDescriptor, device::UsbFailure> parse_device_descriptor(
    std::span<const std::uint8_t> raw) {
  if (raw.size() < 18 || raw[0] < 18 || raw[1] != kDeviceType) return malformed();
  device::UsbDeviceDescriptor d;
  d.vendor_id = static_cast<std::uint16_t>(raw[8] | raw[9] << 8);
  d.product_id = static_cast<std::uint16_t>(raw[10] | raw[11] << 8);
  d.num_configurations = raw[17];
  return d;
}

std::expected<device::UsbConfigDescriptor, device::UsbFailure> parse_config_descriptor(
    std::span<const std::uint8_t> raw) {
  if (raw.size() < 9 || raw[1] != kConfigType || raw[0] < 9 || raw[0] > raw.size()) return malformed();
  const std::size_t total = raw[2] | raw[3] << 8;
  if (total < raw[0]) return malformed();
  const std::size_t interfaces = raw[4];
  if (interfaces > kMaxInterfaces) return malformed();
  // libusb reads wTotalLength bytes; a device that sends fewer gives a short buffer.
  Cursor cursor(raw.first(std::min(total, raw.size())));

  device::UsbConfigDescriptor config;
  config.configuration_value = raw[5];
  cursor.skip(raw[0]);
  for (std::size_t i = 0; i < interfaces; ++i) {
    const auto extra_start = cursor.position();
    auto end = skip_extra(cursor);
    if (!end) return std::unexpected(end.error());
    if (*end == ExtraEnd::Truncated) break;  // libusb keeps the interfaces parsed so far
    const auto extra = cursor.between(extra_start);
    config.extra.insert(config.extra.end(), extra.begin(), extra.end());
    auto interface = parse_interface(cursor);
    if (!interface) return std::unexpected(interface.error());
    if (interface->alt_settings.empty()) break;  // no interface descriptor where one belongs
    config.interfaces.push_back(std::move(*interface));
  }
  return config;
}

}  // namespace kelo::sim
