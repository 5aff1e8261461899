/*
 * Works on code points, not bytes, because a C1 control takes two bytes in UTF-8 and its second
 * byte also occurs in ordinary letters: U+0085 is C2 85, while U+00C5 is C3 85.
 */
#include "device/printable_text.h"

#include <algorithm>

#include "device/utf8_decoding.h"

namespace kelo::device {

namespace {

bool is_control(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

// Expects a code point up to 0x10FFFF and does not check it. U+FFFD takes the three-byte branch
// and gives EF BF BD.
void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace

std::string printable_text(std::string_view text) {
  // Most text is plain printable ASCII: nothing to decode.
  if (std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
    return std::string(text);
  std::string printable;
  // Only a first guess: a control byte grows from one byte to the three of U+FFFD.
  printable.reserve(text.size());
  for (const char32_t code : decode_utf8_lossy(text))
    append_utf8(printable, is_control(code) ? U'\uFFFD' : code);
  return printable;
}

}  // namespace kelo::device
