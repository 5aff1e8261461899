/*
 * Converts Windows text to UTF-8 and builds error messages on top of that conversion.
 */
#include "host/drivers/windows/windows_text.h"

#include <windows.h>

namespace kelo::host {

std::string utf8_from_wide(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  // The first call has no output buffer and only measures the bytes needed; the second fills a
  // string of exactly that size.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

std::string system_error_text(unsigned long error_code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error_code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // If no text is found, buffer stays null and the view is empty, so the result is just "(os error
  // N)".
  std::wstring_view message(buffer, buffer != nullptr ? length : 0);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) {
    message.remove_suffix(1);
  }
  std::string text = utf8_from_wide(message);
  // Freed only after the conversion, because message points into this buffer.
  if (buffer != nullptr) LocalFree(buffer);
  if (!text.empty()) text += ' ';
  return text + "(os error " + std::to_string(error_code) + ")";
}

}  // namespace kelo::host
