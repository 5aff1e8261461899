#pragma once

#include <string>
#include <string_view>

namespace kelo::device {

// Text from a device (a USB serial number, say) made safe to print or log:
// every control character, C0 (CR, LF and TAB among them), DEL and C1,
// and every ill-formed UTF-8 sequence becomes U+FFFD. Otherwise the
// device could move the cursor, erase lines, set a terminal's title or
// split a log line ("ESC ] 0 ; ... BEL").
std::string printable_text(std::string_view text);

}  // namespace kelo::device
