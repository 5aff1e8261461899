/*
 * Turns UTF-8 into the wide strings Windows takes, and HRESULTs into readable error text.
 */
#include "host/window/windows/wide_text.h"

#include <cstdio>

namespace kelo::host::windows {

std::wstring wide_from_utf8(std::string_view text) {
  // MultiByteToWideChar fails on a zero length, so empty text is answered here.
  if (text.empty()) return {};
  // The first call only measures: the two bytes of "é" give length 1, with no terminator counted
  // because the size is explicit.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string hresult_text(HRESULT result) {
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(result), 0, reinterpret_cast<LPWSTR>(&message), 0, nullptr);
  std::wstring_view text(message != nullptr ? message : L"", length);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
    text.remove_suffix(1);
  // Copied before LocalFree releases the buffer that the view points into; a code without system
  // text becomes "error".
  std::string described = text.empty() ? "error" : utf8_from_wide(text);
  if (message != nullptr) LocalFree(message);
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return described + " (" + code + ")";
}

}  // namespace kelo::host::windows
