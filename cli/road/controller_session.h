#pragma once

#include <filesystem>

#include "cli/road/controller_scope.h"
#include "cli/road/failure_journal.h"
#include "cli/road/failure_trail.h"
#include "cli/road/watched_serial_backend.h"
#include "cli/road/watched_usb_backend.h"
#include "cli/road/stop_switch.h"
#include "cli/road/stoppable_clock.h"
#include "device/device_services.h"
#include "device/scope/scoped_bus.h"

namespace kelo::cli {

// Everything one controller's reset works with: the device services seen
// through its bus scope (and watched), its stop switch, its failure trail
// and the journal the device link tells its causes to. The device link's
// operations run on services() unchanged.
class ControllerSession {
 public:
  // `log` hears the device link's journal, each line led by `who`.
  ControllerSession(device::SerialBackend& serial, device::UsbBackend& usb, device::Clock& clock,
                    ControllerScope scope, std::filesystem::path resource_dir,
                    device::RunJournal& log = device::RunJournal::none(), std::string who = {})
      : journal_(log, std::move(who)),
        clock_(clock, stop_),
        scoped_serial_(serial, scope.serial),
        scoped_usb_(usb, scope.usb),
        serial_(scoped_serial_, stop_, trail_),
        usb_(scoped_usb_, stop_, trail_),
        services_{serial_, usb_, clock_, std::move(resource_dir), journal_} {}
  ControllerSession(const ControllerSession&) = delete;
  ControllerSession& operator=(const ControllerSession&) = delete;

  device::DeviceServices& services() { return services_; }
  StopSwitch& stop() { return stop_; }
  FailureTrail& trail() { return trail_; }
  FailureJournal& journal() { return journal_; }

 private:
  StopSwitch stop_;
  FailureTrail trail_;
  FailureJournal journal_;
  StoppableClock clock_;
  device::ScopedSerialListing scoped_serial_;
  device::ScopedUsbBus scoped_usb_;
  WatchedSerialBackend serial_;
  WatchedUsbBackend usb_;
  device::DeviceServices services_;
};

}  // namespace kelo::cli
