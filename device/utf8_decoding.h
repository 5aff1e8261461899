#pragma once

#include <string>
#include <string_view>

namespace kelo::device {

// Decodes UTF-8 into code points. Every ill-formed sequence becomes one
// U+FFFD per maximal subpart (the Unicode standard's recommended practice,
// as browsers do): a broken sequence never swallows the valid characters
// after it.
std::u32string decode_utf8_lossy(std::string_view bytes);

}  // namespace kelo::device
