/*
 * Fetches USB string descriptors over the control pipe and decodes them. Both readers send the
 * same request, cut the buffer to what arrived and hand it to a decoder that needs no device. A
 * caller reads the language id first, because the request for a string carries it. Replies that
 * arrive but do not decode are reported as UsbFailure::Other.
 */
#include "device/dfu/usb_strings.h"

#include <algorithm>
#include <array>

#include "device/dfu/dfu_requests.h"

namespace kelo::device {

namespace {

constexpr std::uint8_t kStandardDeviceIn = 0x80;
constexpr std::uint8_t kGetDescriptor = 6;
// The descriptor type sits in the high byte of the request value, the string index in the low
// byte.
constexpr std::uint16_t kStringDescriptor = 0x0300;
constexpr std::uint8_t kStringDescriptorType = 3;
// The length field is one byte, so no descriptor can be longer.
constexpr std::size_t kMaxStringDescriptor = 255;

// The descriptor's own bytes: no more than bLength, no more than received.
std::optional<std::span<const std::uint8_t>> string_body(std::span<const std::uint8_t> reply) {
  // Both lengths must be at least 2, the size of the header, or the subtraction below would wrap.
  // With a declared length of 255 and 10 bytes received, the body is 8 bytes.
  if (reply.size() < 2 || reply[1] != kStringDescriptorType || reply[0] < 2) return std::nullopt;
  return reply.subspan(2, std::min<std::size_t>(reply[0], reply.size()) - 2);
}

std::expected<std::size_t, UsbFailure> get_string(UsbDeviceHandle& handle, std::uint16_t value,
                                                  std::uint16_t index, std::span<std::uint8_t> buffer) {
  return handle.control_transfer({kStandardDeviceIn, kGetDescriptor, value, index}, buffer,
                                 kUsbRequestTimeout);
}

}  // namespace

std::optional<std::uint16_t> first_language_id(std::span<const std::uint8_t> reply) {
  const auto body = string_body(reply);
  if (!body || body->size() < 2) return std::nullopt;
  // Low byte first: the reply 04 03 09 04 gives 0x0409.
  return static_cast<std::uint16_t>((*body)[0] | ((*body)[1] << 8));
}

std::optional<std::string> decode_string_descriptor(std::span<const std::uint8_t> reply) {
  const auto body = string_body(reply);
  if (!body) return std::nullopt;
  std::string text;
  // Steps by whole 16-bit units and drops an odd last byte. A character stored as a surrogate pair
  // becomes two '?', and an empty body gives an empty string, not a failure.
  for (std::size_t i = 0; i + 1 < body->size(); i += 2) {
    const unsigned unit = (*body)[i] | ((*body)[i + 1] << 8);
    text.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  }
  return text;
}

std::expected<std::uint16_t, UsbFailure> read_first_language_id(UsbDeviceHandle& handle) {
  std::array<std::uint8_t, kMaxStringDescriptor> buffer{};
  const auto received = get_string(handle, kStringDescriptor, 0, buffer);
  if (!received) return std::unexpected(received.error());
  const auto language = first_language_id(std::span(buffer).first(std::min(*received, buffer.size())));
  if (!language) return std::unexpected(UsbFailure::Other);
  return *language;
}

std::expected<std::string, UsbFailure> read_string_descriptor(UsbDeviceHandle& handle, std::uint8_t index,
                                                              std::uint16_t language_id) {
  std::array<std::uint8_t, kMaxStringDescriptor> buffer{};
  const auto received =
      get_string(handle, static_cast<std::uint16_t>(kStringDescriptor + index), language_id, buffer);
  if (!received) return std::unexpected(received.error());
  auto text = decode_string_descriptor(std::span(buffer).first(std::min(*received, buffer.size())));
  if (!text) return std::unexpected(UsbFailure::Other);
  return std::move(*text);
}

}  // namespace kelo::device
