/*
 * Asks the shell for the log and home folders and ntdll for the system version; a failed query
 * gives no folder, or plain "Windows".
 */
#include <windows.h>
#include <shlobj.h>

#include "host/platform/run_log_folder.h"

namespace kelo::host {

// The XDG and HOME rule has no meaning here, so both arguments are ignored.
std::optional<std::filesystem::path> run_log_folder_from_posix(const char*, const char*) {
  return std::nullopt;
}

std::optional<std::filesystem::path> run_log_folder() {
  PWSTR folder = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder);
  std::optional<std::filesystem::path> path;
  if (SUCCEEDED(result) && folder != nullptr) {
    path = std::filesystem::path(folder) / L"KELO Vostrel Factory Reset" / L"logs";
  }
  // The shell's string belongs to the caller and is released whether or not the call succeeded;
  // CoTaskMemFree accepts null. The path above already holds its own copy.
  CoTaskMemFree(folder);
  return path;
}

std::optional<std::filesystem::path> user_home_folder() {
  PWSTR folder = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &folder);
  std::optional<std::filesystem::path> path;
  if (SUCCEEDED(result) && folder != nullptr) path = std::filesystem::path(folder);
  CoTaskMemFree(folder);
  return path;
}

std::string operating_system_text() {
  // GetVersionEx lies without a manifest entry; the build number is what support needs.
  using RtlGetVersion = LONG(WINAPI*)(PRTL_OSVERSIONINFOW);
  // Every Win32 process has ntdll loaded, so this only looks it up; the handle adds no reference
  // and needs no release.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  // Through void (*)(): the generic function pointer type, which the warning on casts lets pass.
  const auto get_version = ntdll != nullptr ? reinterpret_cast<RtlGetVersion>(reinterpret_cast<void (*)()>(
                                                  GetProcAddress(ntdll, "RtlGetVersion")))
                                            : nullptr;
  RTL_OSVERSIONINFOW info{};
  // The size must be set before the call, as it tells the function which structure it is given.
  info.dwOSVersionInfoSize = sizeof(info);
  // Zero is the success status. Version 10.0 with build 22631 then reads "Windows 10.0 build
  // 22631".
  if (get_version == nullptr || get_version(&info) != 0) return "Windows";
  return "Windows " + std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) +
         " build " + std::to_string(info.dwBuildNumber);
}

}  // namespace kelo::host
