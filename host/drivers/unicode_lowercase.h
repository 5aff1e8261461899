#pragma once

#include <string>
#include <string_view>

namespace kelo::host {

// Full Unicode lower-casing: every code point is replaced by its lower-case
// mapping, which may be longer than one code point (U+0130, capital I with
// dot above, becomes "i" followed by U+0307). The context-dependent final
// sigma rule is not applied.
std::u32string to_lower_full(std::u32string_view text);

}  // namespace kelo::host
