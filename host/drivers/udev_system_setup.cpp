/*
 * Builds the udev setup outside Windows, placing the shipped rules in a `udev` folder beside the
 * executable, which is found through `/proc/self/exe`.
 */
#ifndef _WIN32
#include <unistd.h>

#include <iostream>
#include <system_error>

#include "posix_process.h"
#include "udev_driver_operations.h"

namespace kelo::host {

UdevDriverSetup system_udev_driver_setup() {
  // Passing an error_code makes a failed read of the link report through it instead of throwing.
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return UdevDriverSetup{
      .shipped_rules = executable.parent_path() / "udev" / kUdevRulesFileName,
      .rules_folders = {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/lib/udev/rules.d",
                        "/lib/udev/rules.d"},
      .install_destination = std::filesystem::path("/etc/udev/rules.d") / kUdevRulesFileName,
      .running_as_root = geteuid() == 0,
      .run = &run_and_wait,
      .out = &std::cout,
  };
}

}  // namespace kelo::host
#endif
