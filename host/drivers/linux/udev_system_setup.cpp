/*
 * Assembles the setup that UdevDriverOperations works from: compiled-in rules, search folders,
 * destination, the pkexec path and whether the process is root. Nothing is installed here;
 * run_and_wait is only handed over as the runner.
 */
#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "device/usb_identity.h"
#include "host/drivers/linux/posix_process.h"
#include "host/drivers/linux/udev_driver_operations.h"
#include "host/drivers/linux/udev_rules_text.h"

namespace kelo::host {

namespace {

std::vector<std::uint16_t> controller_vendor_ids() {
  std::vector<std::uint16_t> ids;
  for (const auto& identity : device::kControllerIdentities) {
    // Identities may share a vendor id; keeping just the first of equals means its devices are
    // replayed once.
    if (std::ranges::find(ids, identity.vendor_id) == ids.end()) ids.push_back(identity.vendor_id);
  }
  return ids;
}

}  // namespace

UdevDriverSetup system_udev_driver_setup() {
  return UdevDriverSetup{
      .rules_text = kUdevRulesText,
      // Every folder udev reads rules from, /usr/local included.
      .rules_folders = {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/local/lib/udev/rules.d",
                        "/usr/lib/udev/rules.d", "/lib/udev/rules.d"},
      .install_folder = "/etc/udev/rules.d",
      .pkexec = "/usr/bin/pkexec",
      .vendor_ids = controller_vendor_ids(),
      .running_as_root = geteuid() == 0,
      .run = &run_and_wait,
      .out = &std::cout,
  };
}

}  // namespace kelo::host
