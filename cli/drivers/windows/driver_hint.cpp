#include "cli/drivers/driver_hint.h"

#include "host/drivers/windows/windows_driver_operations.h"
#include "host/drivers/windows/windows_text.h"

namespace kelo::cli {

// The controller is reached through WinUSB once its driver package is in
// the driver store; the command is the one the wizard's "Install drivers"
// runs elevated, for a command prompt run as administrator.
std::string driver_installation_hint() {
  const auto setup = host::system_windows_driver_setup();
  const auto local_app_data = setup.local_app_data();
  const std::string package =
      local_app_data ? host::utf8_from_wide(host::driver_package_path(*local_app_data).native())
                     : std::string("%LOCALAPPDATA%\\KELO Vostrel Factory Reset\\drivers\\mimsy.inf");
  const std::string pnputil =
      setup.pnputil.empty() ? std::string("pnputil.exe") : host::utf8_from_wide(setup.pnputil.native());
  return "the controller's WinUSB driver package (mimsy.inf) is not in the driver store; install it from a "
         "command prompt run as administrator with \"" +
         pnputil + "\" /add-driver \"" + package +
         "\" /install (what the window's \"Install drivers\" runs), then connect the controller again";
}

}  // namespace kelo::cli
