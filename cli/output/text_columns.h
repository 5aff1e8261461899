#pragma once

#include <string>
#include <vector>

namespace kelo::cli {

// Rows of cells as the lines of a table: each column as wide as its widest
// cell (in characters of UTF-8 text), two spaces apart, nothing after the
// last cell.
std::vector<std::string> aligned_columns(const std::vector<std::vector<std::string>>& rows);

}  // namespace kelo::cli
