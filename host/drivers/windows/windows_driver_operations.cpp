#include "host/drivers/windows/windows_driver_operations.h"

#include <windows.h>
// after windows.h
#include <knownfolders.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <iostream>
#include <system_error>

#include "host/drivers/driver_listing.h"
#include "host/drivers/installer_exit.h"
#include "host/drivers/windows/windows_handle.h"
#include "host/drivers/windows/windows_process.h"
#include "host/drivers/windows/windows_text.h"

namespace kelo::host {

namespace {

constexpr std::wstring_view kProductFolder = L"KELO Vostrel Factory Reset";
constexpr std::wstring_view kDriversFolder = L"drivers";
constexpr std::wstring_view kDriverPackage = L"mimsy.inf";

bool path_exists(const std::filesystem::path& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string path_text(const std::filesystem::path& path) { return utf8_from_wide(path.native()); }

// The shell asks callers of ShellExecuteEx to initialise COM on the thread;
// balanced only when this call did it.
class ComApartment {
 public:
  ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComApartment() {
    // S_FALSE, for COM already initialised on this thread, also counts as success and needs its
    // own CoUninitialize; a thread already in another apartment mode gives a failure, which must
    // not be balanced.
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  // A copy would uninitialise COM a second time.
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  HRESULT result_;
};

std::unexpected<std::string> start_failure(DWORD error) {
  return std::unexpected("failed to start pnputil: " + system_error_text(error));
}

// pnputil's arguments for adding the package to the driver store and
// installing it on the devices it fits.
std::wstring add_driver_arguments(const std::filesystem::path& package) {
  return L"/add-driver \"" + package.native() + L"\" /install";
}

}  // namespace

std::filesystem::path driver_package_path(const std::filesystem::path& local_app_data) {
  return local_app_data / kProductFolder / kDriversFolder / kDriverPackage;
}

std::expected<bool, std::string> WindowsDriverOperations::check_drivers() {
  auto run = run_captured(setup_.pnputil, L"/enum-drivers", CREATE_NO_WINDOW);
  if (!run) return std::unexpected(run.error());
  // A failed listing is an error rather than `false`, which would claim that the driver is not
  // installed.
  if (run->exit_code != 0) return std::unexpected(std::string("pnputil error"));
  return listing_names_controller_driver(run->standard_output);
}

std::expected<void, std::string> WindowsDriverOperations::run_driver_installer() {
  auto base = setup_.local_app_data();
  if (!base) return std::unexpected(std::string("could not access local data directory"));
  const std::filesystem::path drivers = *base / kProductFolder / kDriversFolder;
  if (!path_exists(drivers))
    return std::unexpected("drivers directory not found at path: " + path_text(drivers));
  const std::filesystem::path package = driver_package_path(*base);
  if (!path_exists(package))
    return std::unexpected("driver package not found at path: " + path_text(package));
  if (setup_.pnputil.empty())
    return std::unexpected(std::string("failed to start pnputil: no system folder"));

  // Elevated runs only the system folder's pnputil, from the system folder
  // (which only administrators can write); the drivers folder gives it
  // nothing but the package's path.
  ComApartment com;
  const std::wstring arguments = add_driver_arguments(package);
  const std::filesystem::path system_folder = setup_.pnputil.parent_path();
  SHELLEXECUTEINFOW execute{};
  execute.cbSize = sizeof execute;
  execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
  execute.lpVerb = L"runas";
  execute.lpFile = setup_.pnputil.c_str();
  execute.lpParameters = arguments.c_str();
  execute.lpDirectory = system_folder.c_str();
  execute.nShow = SW_HIDE;  // a console program: its window would only flash by
  // Refusing the elevation prompt fails here too (ERROR_CANCELLED).
  if (!ShellExecuteExW(&execute)) return start_failure(GetLastError());
  UniqueHandle process(execute.hProcess);
  if (!process.valid()) return start_failure(GetLastError());
  if (WaitForSingleObject(process.get(), INFINITE) == WAIT_FAILED) return start_failure(GetLastError());
  DWORD exit_code = 0;
  if (!GetExitCodeProcess(process.get(), &exit_code)) return start_failure(GetLastError());

  auto judged = judge_pnputil_add_exit(exit_code);
  if (!judged) return std::unexpected(judged.error());
  if (setup_.out != nullptr) *setup_.out << *judged << '\n' << std::flush;
  return {};
}

WindowsDriverSetup system_windows_driver_setup() {
  // The system folder's own pnputil, not the first one on the search path:
  // the search starts in the program's and the current folder.
  wchar_t system_folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(system_folder, MAX_PATH);
  std::filesystem::path pnputil;
  // When the buffer is too small the call returns the size it needs, so a length of MAX_PATH or
  // more leaves pnputil empty.
  if (length > 0 && length < MAX_PATH) pnputil = std::filesystem::path(system_folder) / L"pnputil.exe";

  return WindowsDriverSetup{
      .pnputil = std::move(pnputil),
      .local_app_data = []() -> std::optional<std::filesystem::path> {
        PWSTR folder = nullptr;
        const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder);
        std::optional<std::filesystem::path> path;
        if (SUCCEEDED(result) && folder != nullptr) path = std::filesystem::path(folder);
        // The path above holds its own copy. The shell's buffer must be freed even when the call
        // failed, and null is accepted.
        CoTaskMemFree(folder);
        return path;
      },
      .out = &std::cout,
  };
}

}  // namespace kelo::host
