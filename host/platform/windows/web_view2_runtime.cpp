/*
 * Reads the runtime's version text from two registry keys and leaves the choice between them to
 * web_view2_version_from(). Both reads are done before anything is chosen, so a failure on the
 * machine key does not keep the user key from counting. A cause starts with the key's name, which
 * tells the two apart.
 */
#include "host/platform/windows/web_view2_runtime.h"

#include <windows.h>

#include <array>
#include <cwchar>

#include "host/drivers/windows/windows_text.h"
#include "host/platform/web_view2_version.h"

namespace kelo::host {

namespace {

// The runtime's client id, the same for every channel of the evergreen runtime.
constexpr wchar_t kMachineClientKey[] =
    L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t kUserClientKey[] =
    L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t kVersionValue[] = L"pv";

RegistryText read_version_value(HKEY root, const wchar_t* key, const char* key_name) {
  // The value may change between asking its size and reading it: ask again then.
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD size = 0;
    LSTATUS status = RegGetValueW(root, key, kVersionValue, RRF_RT_REG_SZ, nullptr, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) return std::nullopt;
    if (status != ERROR_SUCCESS) {
      return std::unexpected(std::string(key_name) + ": " + system_error_text(static_cast<DWORD>(status)));
    }
    // The size counts bytes, not characters: 28 bytes give 28 / 2 + 1 = 15 units, one more than
    // was asked for.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    status = RegGetValueW(root, key, kVersionValue, RRF_RT_REG_SZ, nullptr, text.data(), &bytes);
    if (status == ERROR_MORE_DATA) continue;
    // The key can also vanish between the two calls, which counts as not there rather than as a
    // failure.
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) return std::nullopt;
    if (status != ERROR_SUCCESS) {
      return std::unexpected(std::string(key_name) + ": " + system_error_text(static_cast<DWORD>(status)));
    }
    text.resize(std::wcslen(text.c_str()));
    return utf8_from_wide(text);
  }
  return std::unexpected(std::string(key_name) + ": the value kept changing while it was read");
}

}  // namespace

std::expected<std::optional<std::string>, std::string> installed_web_view2_version() {
  const std::array<RegistryText, 2> reads{
      read_version_value(HKEY_LOCAL_MACHINE, kMachineClientKey, "HKLM EdgeUpdate client \"pv\""),
      read_version_value(HKEY_CURRENT_USER, kUserClientKey, "HKCU EdgeUpdate client \"pv\""),
  };
  return web_view2_version_from(reads);
}

}  // namespace kelo::host
