#pragma once

#include <string>
#include <string_view>

namespace kelo::cli {

// The columns UTF-8 text takes on a terminal: combining marks none, East
// Asian wide characters and emoji two, everything else one. A byte that
// starts no well-formed sequence counts as one column.
int display_width(std::string_view text);

// `text` cut to at most `columns` columns, ending in "…" where it was cut;
// never inside a character.
std::string cut_to_width(std::string_view text, int columns);

}  // namespace kelo::cli
