#include <unistd.h>

#include <iostream>

#include "host/platform/executable_dir.h"
#include "host/drivers/linux/posix_process.h"
#include "host/drivers/linux/udev_driver_operations.h"

namespace kelo::host {

UdevDriverSetup system_udev_driver_setup() {
  // Without the executable's folder the file is looked for in the current one.
  const std::filesystem::path beside_executable = executable_dir().value_or(std::filesystem::path());
  return UdevDriverSetup{
      .shipped_rules = beside_executable / "udev" / kUdevRulesFileName,
      .rules_folders = {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/lib/udev/rules.d",
                        "/lib/udev/rules.d"},
      .install_destination = std::filesystem::path("/etc/udev/rules.d") / kUdevRulesFileName,
      .running_as_root = geteuid() == 0,
      .run = &run_and_wait,
      .out = &std::cout,
  };
}

}  // namespace kelo::host
