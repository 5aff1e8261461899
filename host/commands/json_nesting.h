#pragma once

#include <cstddef>
#include <string_view>

namespace kelo::host {

// Whether JSON text opens more than `limit` arrays or objects inside one
// another. A plain scan of brackets outside strings, so that text is judged
// before any parser or copy recurses into it; the text need not be valid.
bool json_nests_deeper_than(std::string_view text, std::size_t limit);

}  // namespace kelo::host
