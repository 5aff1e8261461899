// Any reply to GET_DESCRIPTOR for a string: no crash, the text has one
// character per UTF-16 unit within bLength and what was received, and ASCII
// text survives a round trip through its own descriptor.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/dfu/usb_strings.h"

namespace {

std::vector<std::uint8_t> descriptor_of(const std::string& text) {
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(2 + 2 * text.size()), 3};
  for (const char c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.push_back(0);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto reply = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 300));

  const auto text = kelo::device::decode_string_descriptor(reply);
  const bool is_string = reply.size() >= 2 && reply[1] == 3 && reply[0] >= 2;
  if (text.has_value() != is_string) std::abort();
  if (text) {
    const std::size_t body = std::min<std::size_t>(reply[0], reply.size()) - 2;
    if (text->size() != body / 2) std::abort();
    if (std::ranges::any_of(*text, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
      std::abort();
  }
  const auto language = kelo::device::first_language_id(reply);
  if (language && !(is_string && std::min<std::size_t>(reply[0], reply.size()) >= 4)) std::abort();
  if (language && *language != (reply[2] | (reply[3] << 8))) std::abort();

  // ASCII text (as a device names its alternate settings) comes back as it went.
  auto ascii = input.ConsumeRandomLengthString(126);
  for (auto& c : ascii) c = static_cast<char>(static_cast<unsigned char>(c) & 0x7F);
  if (kelo::device::decode_string_descriptor(descriptor_of(ascii)) != ascii) std::abort();
  return 0;
}
