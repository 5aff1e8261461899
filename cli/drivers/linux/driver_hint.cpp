#include "cli/drivers/driver_hint.h"

#include "host/drivers/linux/udev_driver_operations.h"

namespace kelo::cli {

// The rule's text is the one compiled into the program: the hint never
// points at a file that someone other than root could have changed.
std::string driver_installation_hint() {
  const auto setup = host::system_udev_driver_setup();
  const auto destination = setup.install_folder / host::kUdevRulesFileName;
  return "the udev rule that gives access to the controller is missing; as root, write these lines to " +
         destination.string() + ":\n" + std::string(setup.rules_text) +
         "then run: sudo udevadm control --reload-rules && sudo udevadm trigger --action=change "
         "--subsystem-match=usb --subsystem-match=tty";
}

}  // namespace kelo::cli
