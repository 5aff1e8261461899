/*
 * Encodes up to three bytes at a time through a 24-bit group, read out as four 6-bit alphabet
 * indexes.
 */
#include "assets/packer/base64.h"

#include <string_view>

namespace kelo::assets {

std::string base64(std::span<const std::uint8_t> data) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((data.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < data.size(); i += 3) {
    const std::size_t count = std::min<std::size_t>(3, data.size() - i);
    std::uint32_t group = static_cast<std::uint32_t>(data[i]) << 16;
    if (count > 1) group |= static_cast<std::uint32_t>(data[i + 1]) << 8;
    if (count > 2) group |= data[i + 2];
    for (std::size_t j = 0; j < 4; ++j) {
      // A group of count bytes fills count + 1 characters, the rest is padding: the single byte
      // 0x4D gives "TQ==".
      text += j <= count ? kAlphabet[(group >> (18 - 6 * j)) & 0x3f] : '=';
    }
  }
  return text;
}

}  // namespace kelo::assets
