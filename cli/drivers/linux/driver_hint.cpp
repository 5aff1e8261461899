#include "cli/drivers/driver_hint.h"

#include "host/drivers/linux/udev_driver_operations.h"

namespace kelo::cli {

std::string driver_installation_hint() {
  const auto setup = host::system_udev_driver_setup();
  return "the udev rule that gives access to the controller is missing; install it with:\n  sudo install -m "
         "0644 " +
         setup.shipped_rules.string() + " " + setup.install_destination.string() +
         " && sudo udevadm control --reload-rules && sudo udevadm trigger --action=change "
         "--subsystem-match=usb --subsystem-match=tty";
}

}  // namespace kelo::cli
