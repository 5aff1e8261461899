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
  // The Plug and Play utility: it lists the driver store, and (elevated)
  // adds the controller's driver package to it.
  std::filesystem::path pnputil;
  // The user's local application-data folder, or nothing when the system
  // gives none.
  std::function<std::optional<std::filesystem::path>()> local_app_data;
  // Standard output: the installation's success lines.
  std::ostream* out = nullptr;
};

// "<local app data>\KELO Vostrel Factory Reset\drivers\mimsy.inf": the
// controller's driver package, which the driver installation adds.
std::filesystem::path driver_package_path(const std::filesystem::path& local_app_data);

// The setup of the running program: "pnputil.exe" of the system folder,
// FOLDERID_LocalAppData, std::cout. Windows only.
WindowsDriverSetup system_windows_driver_setup();

// The controller's driver package in the Windows driver store, added from
// the user's "<local app data>\KELO Vostrel Factory Reset\drivers" folder
// by the system's own pnputil. Nothing that runs elevated comes from a
// folder the user can write: the package there is data, whose signature
// Windows checks when it adds it. Windows only.
class WindowsDriverOperations final : public DriverOperations {
 public:
  explicit WindowsDriverOperations(WindowsDriverSetup setup) : setup_(std::move(setup)) {}

  // Runs "pnputil /enum-drivers" and looks for "mimsy.inf" in its output.
  std::expected<bool, std::string> check_drivers() override;
  // Runs "pnputil /add-driver <package> /install" elevated ("runas"), waits
  // for it and judges its exit code.
  std::expected<void, std::string> run_driver_installer() override;

 private:
  WindowsDriverSetup setup_;
};

}  // namespace kelo::host
