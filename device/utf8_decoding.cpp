#include "device/utf8_decoding.h"

#include <cstdint>

namespace kelo::device {

namespace {

constexpr char32_t kReplacement = U'\uFFFD';

struct LeadByte {
  int continuation_bytes;   // how many bytes follow the lead
  std::uint8_t second_min;  // the first continuation byte's range, which
  std::uint8_t second_max;  // excludes overlong forms and surrogates
};

// Well-formed UTF-8 byte sequences (Unicode Table 3-7); nothing for bytes
// that cannot start a sequence.
bool lead_byte(std::uint8_t byte, LeadByte& lead) {
  if (byte >= 0xC2 && byte <= 0xDF) lead = {1, 0x80, 0xBF};
  else if (byte == 0xE0) lead = {2, 0xA0, 0xBF};
  else if (byte == 0xED) lead = {2, 0x80, 0x9F};
  else if (byte >= 0xE1 && byte <= 0xEF) lead = {2, 0x80, 0xBF};
  else if (byte == 0xF0) lead = {3, 0x90, 0xBF};
  else if (byte >= 0xF1 && byte <= 0xF3) lead = {3, 0x80, 0xBF};
  else if (byte == 0xF4) lead = {3, 0x80, 0x8F};
  else return false;
  return true;
}

}  // namespace

std::u32string decode_utf8_lossy(std::string_view bytes) {
  std::u32string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte < 0x80) {
      text.push_back(byte);
      ++i;
      continue;
    }
    LeadByte lead{};
    if (!lead_byte(byte, lead)) {
      text.push_back(kReplacement);
      ++i;
      continue;
    }
    char32_t code = byte & (0x3F >> lead.continuation_bytes);
    std::size_t next = i + 1;
    bool complete = true;
    for (int k = 0; k < lead.continuation_bytes; ++k, ++next) {
      const std::uint8_t min = k == 0 ? lead.second_min : 0x80;
      const std::uint8_t max = k == 0 ? lead.second_max : 0xBF;
      if (next >= bytes.size()) {
        complete = false;
        break;
      }
      const auto continuation = static_cast<std::uint8_t>(bytes[next]);
      if (continuation < min || continuation > max) {
        complete = false;
        break;
      }
      code = (code << 6) | (continuation & 0x3F);
    }
    // A broken sequence is replaced up to, not including, the byte that broke it.
    text.push_back(complete ? code : kReplacement);
    i = next;
  }
  return text;
}

}  // namespace kelo::device
