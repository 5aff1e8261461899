/*
 * Reads the user's default locale name and converts it to UTF-8, measuring first and then filling.
 */
#include <windows.h>

#include "host/platform/user_locale.h"

namespace kelo::host {

std::optional<std::string> user_locale_name() {
  wchar_t buffer[LOCALE_NAME_MAX_LENGTH] = {};
  if (GetUserDefaultLocaleName(buffer, LOCALE_NAME_MAX_LENGTH) == 0) return std::nullopt;
  // The length leaves out the terminating null, so none ends up inside the returned string.
  const int wide_length = static_cast<int>(wcsnlen(buffer, LOCALE_NAME_MAX_LENGTH));
  const int size = WideCharToMultiByte(CP_UTF8, 0, buffer, wide_length, nullptr, 0, nullptr, nullptr);
  std::string name(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, buffer, wide_length, name.data(), size, nullptr, nullptr);
  return name;
}

}  // namespace kelo::host
