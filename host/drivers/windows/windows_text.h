#pragma once

#include <string>
#include <string_view>

namespace kelo::host {

// UTF-16 (as Windows gives it) to UTF-8; unpaired surrogates become U+FFFD.
// Windows only.
std::string utf8_from_wide(std::wstring_view text);

// The system's text for a Windows error code, as FormatMessage gives it
// without the closing line break, followed by " (os error N)".
// Windows only.
std::string system_error_text(unsigned long error_code);

}  // namespace kelo::host
