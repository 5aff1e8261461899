#include "cli/output/display_width.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kelo::cli {

namespace {

constexpr std::string_view kCutMark = "\xE2\x80\xA6";  // "…", one column

struct CodeRange {
  char32_t first;
  char32_t last;
};

// The common ranges, not the whole of Unicode's tables: enough that a
// serial number or a port name in another script keeps a line unwrapped.
constexpr std::array kZeroWidthRanges{
    CodeRange{0x0300, 0x036F}, CodeRange{0x0483, 0x0489}, CodeRange{0x0591, 0x05BD},
    CodeRange{0x0610, 0x061A}, CodeRange{0x064B, 0x065F}, CodeRange{0x200B, 0x200F},
    CodeRange{0x202A, 0x202E}, CodeRange{0x2060, 0x2064}, CodeRange{0x20D0, 0x20FF},
    CodeRange{0xFE00, 0xFE0F}, CodeRange{0xFE20, 0xFE2F}, CodeRange{0xFEFF, 0xFEFF},
};
constexpr std::array kWideRanges{
    CodeRange{0x1100, 0x115F},   CodeRange{0x2E80, 0x303E},   CodeRange{0x3041, 0x33FF},
    CodeRange{0x3400, 0x4DBF},   CodeRange{0x4E00, 0x9FFF},   CodeRange{0xA000, 0xA4CF},
    CodeRange{0xAC00, 0xD7A3},   CodeRange{0xF900, 0xFAFF},   CodeRange{0xFE30, 0xFE4F},
    CodeRange{0xFF00, 0xFF60},   CodeRange{0xFFE0, 0xFFE6},   CodeRange{0x1F300, 0x1F64F},
    CodeRange{0x1F900, 0x1F9FF}, CodeRange{0x20000, 0x2FFFD}, CodeRange{0x30000, 0x3FFFD},
};

bool in_code_ranges(char32_t code, const auto& ranges) {
  return std::ranges::any_of(
      ranges, [code](const CodeRange& range) { return code >= range.first && code <= range.last; });
}

int code_width(char32_t code) {
  if (in_code_ranges(code, kZeroWidthRanges)) return 0;
  if (in_code_ranges(code, kWideRanges)) return 2;
  return 1;
}

// The code point at the start of `text` and its length in bytes; a byte
// that starts no well-formed sequence is taken alone.
std::pair<char32_t, std::size_t> next_code_point(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 1;
  char32_t code = lead;
  if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else {
    return {lead, 1};
  }
  if (text.size() < length) return {lead, 1};
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return {lead, 1};
    code = (code << 6) | (next & 0x3F);
  }
  return {code, length};
}

}  // namespace

int display_width(std::string_view text) {
  int width = 0;
  while (!text.empty()) {
    const auto [code, length] = next_code_point(text);
    width += code_width(code);
    text.remove_prefix(length);
  }
  return width;
}

std::string cut_to_width(std::string_view text, int columns) {
  if (display_width(text) <= columns) return std::string(text);
  if (columns <= 0) return {};
  // Room for the mark: the text up to columns - 1, then "…".
  std::string cut;
  int width = 0;
  while (!text.empty()) {
    const auto [code, length] = next_code_point(text);
    const int next = code_width(code);
    if (width + next > columns - 1) break;
    width += next;
    cut.append(text.substr(0, length));
    text.remove_prefix(length);
  }
  cut.append(kCutMark);
  return cut;
}

}  // namespace kelo::cli
