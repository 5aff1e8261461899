#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "host/drivers/driver_operations.h"

namespace kelo::host {

// Where the Windows driver operations reach the system.
struct WindowsDriverSetup {
  // The Plug and Play utility that lists the driver store.
  std::filesystem::path pnputil;
  // The user's local application-data folder, or nothing when the system
  // gives none.
  std::function<std::optional<std::filesystem::path>()> local_app_data;
  // Standard output: the installer's success lines.
  std::ostream* out = nullptr;
};

// "<local app data>\KELO Vostrel Factory Reset\drivers\dpinst-x64.exe": the
// driver package's installer, which the driver installation runs.
std::filesystem::path driver_installer_path(const std::filesystem::path& local_app_data);

// The setup of the running program: "pnputil.exe" of the system folder,
// FOLDERID_LocalAppData, std::cout. Windows only.
WindowsDriverSetup system_windows_driver_setup();

// The controller's driver package in the Windows driver store, and its
// installer "dpinst-x64.exe" in the user's
// "<local app data>\KELO Vostrel Factory Reset\drivers" folder.
// Windows only.
class WindowsDriverOperations final : public DriverOperations {
 public:
  explicit WindowsDriverOperations(WindowsDriverSetup setup) : setup_(std::move(setup)) {}

  // Runs "pnputil /enum-drivers" and looks for "mimsy.inf" in its output.
  std::expected<bool, std::string> check_drivers() override;
  // Runs the installer elevated ("runas"), waits for it and judges its exit code.
  std::expected<void, std::string> run_driver_installer() override;

 private:
  WindowsDriverSetup setup_;
};

}  // namespace kelo::host
