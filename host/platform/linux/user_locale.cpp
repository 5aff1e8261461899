#include <algorithm>
#include <cstdlib>

#include "host/platform/user_locale.h"

namespace kelo::host {

std::optional<std::string> locale_name_from_posix(const char* lc_all, const char* lc_messages,
                                                  const char* lang) {
  std::string_view value;
  for (const char* candidate : {lc_all, lc_messages, lang}) {
    if (candidate != nullptr && *candidate != '\0') {
      value = candidate;
      break;
    }
  }
  // language[_territory][.codeset][@modifier]
  value = value.substr(0, value.find_first_of(".@"));
  if (value.empty() || value == "C" || value == "POSIX") return std::nullopt;
  // A name of anything but letters, digits, '_' and '-' (invalid UTF-8
  // included) is no locale the page could read: answered as none.
  const auto is_name_char = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  };
  if (!std::ranges::all_of(value, is_name_char)) return std::nullopt;
  std::string name(value);
  for (char& c : name) {
    if (c == '_') c = '-';
  }
  return name;
}

std::optional<std::string> user_locale_name() {
  return locale_name_from_posix(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace kelo::host
