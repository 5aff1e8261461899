#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "device/usb_backend.h"

namespace kelo::device {

// The first language id of a string descriptor 0; nothing when the list is
// empty or the reply is not a string descriptor.
std::optional<std::uint16_t> first_language_id(std::span<const std::uint8_t> reply);

// The text of a string descriptor (UTF-16LE). Characters outside ASCII come
// out as '?': the strings we read are ASCII by convention.
std::optional<std::string> decode_string_descriptor(std::span<const std::uint8_t> reply);

// GET_DESCRIPTOR requests for the language list and one string.
std::expected<std::uint16_t, UsbFailure> read_first_language_id(UsbDeviceHandle& handle);
std::expected<std::string, UsbFailure> read_string_descriptor(UsbDeviceHandle& handle, std::uint8_t index,
                                                              std::uint16_t language_id);

}  // namespace kelo::device
