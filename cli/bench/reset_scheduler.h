#pragma once

#include <filesystem>
#include <vector>

#include "cli/output/reporter.h"
#include "cli/road/controller_scope.h"
#include "cli/road/connected_controller.h"
#include "cli/road/reset_road.h"
#include "device/clock.h"
#include "device/run_journal.h"
#include "device/serial_port.h"
#include "device/usb_backend.h"

namespace kelo::cli {

// The machine's serial ports, USB and clock, and the folder of firmware/.
struct ResetPlatform {
  device::SerialBackend& serial;
  device::UsbBackend& usb;
  device::Clock& clock;
  std::filesystem::path resource_dir;
  device::RunJournal* log = nullptr;  // the run log, when there is one
};

// One controller to reset, and the part of the bus that is its own.
struct PlannedReset {
  ConnectedController controller;
  ControllerScope scope;
};

struct ResetPlan {
  std::vector<PlannedReset> together;    // at once, each on a thread of its own
  std::vector<PlannedReset> one_by_one;  // afterwards, alone
  bool name_each = false;                // lines lead with the controller's port
};

// Runs the plan and answers one outcome per planned reset, `together` first.
// Ctrl-C (see terminal/interrupt_watch.h) stops every running reset through its stop switch; each
// ends on its own error paths, so no port or USB handle stays open, and
// resets not yet started end as interrupted without touching anything.
std::vector<ResetOutcome> run_resets(const ResetPlatform& platform, const ResetPlan& plan,
                                     Reporter& reporter);

}  // namespace kelo::cli
