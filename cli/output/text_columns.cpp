/*
 * Pads cells into table lines in two passes, widths first and then text.
 */
#include "cli/output/text_columns.h"

#include <algorithm>

namespace kelo::cli {

namespace {

// Characters, not bytes: a serial number shown with U+FFFD in it keeps its
// column straight.
std::size_t column_text_width(const std::string& text) {
  // Skips UTF-8 continuation bytes (10xxxxxx): U+FFFD takes three bytes and counts as one.
  return static_cast<std::size_t>(
      std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::vector<std::string> aligned_columns(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    // Rows may differ in length; the widths only ever grow.
    widths.resize(std::max(widths.size(), row.size()));
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], column_text_width(row[i]));
  }
  std::vector<std::string> lines;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      // In a column 12 wide, a cell of 4 characters gets 12 - 4 + 2 = 10 spaces.
      if (i + 1 < row.size()) line += std::string(widths[i] - column_text_width(row[i]) + 2, ' ');
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace kelo::cli
