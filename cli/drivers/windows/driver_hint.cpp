#include "cli/drivers/driver_hint.h"

#include "host/drivers/windows/windows_driver_operations.h"
#include "host/drivers/windows/windows_text.h"

namespace kelo::cli {

// The controller is reached through WinUSB once its driver package is in
// the driver store; the package's installer is where the wizard's "Install
// drivers" runs it from.
std::string driver_installation_hint() {
  const auto setup = host::system_windows_driver_setup();
  const auto local_app_data = setup.local_app_data();
  const std::string installer =
      local_app_data ? host::utf8_from_wide(host::driver_installer_path(*local_app_data).native())
                     : std::string("%LOCALAPPDATA%\\KELO Vostrel Factory Reset\\drivers\\dpinst-x64.exe");
  return "the controller's WinUSB driver package (mimsy.inf) is not in the driver store; install it by "
         "running " +
         installer +
         " and accepting the administrator prompt (the same as the window's \"Install drivers\"), then "
         "connect the controller again";
}

}  // namespace kelo::cli
