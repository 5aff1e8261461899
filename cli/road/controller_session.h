#pragma once

#include <filesystem>

#include "cli/road/bus_scope.h"
#include "cli/road/download_meter.h"
#include "cli/road/failure_trail.h"
#include "cli/road/scoped_serial_backend.h"
#include "cli/road/scoped_usb_backend.h"
#include "cli/road/stop_switch.h"
#include "cli/road/stoppable_clock.h"
#include "device/device_services.h"

namespace kelo::cli {

// Everything one controller's reset works with: the device services seen
// through its bus scope, its stop switch, its failure trail and its
// download meter. The device link's operations run on services() unchanged.
class ControllerSession {
 public:
  ControllerSession(device::SerialBackend& serial, device::UsbBackend& usb, device::Clock& clock,
                    ControllerScope scope, std::filesystem::path resource_dir)
      : clock_(clock, stop_),
        serial_(serial, scope.serial, stop_, trail_),
        usb_(usb, scope.usb, stop_, trail_, meter_),
        services_{serial_, usb_, clock_, std::move(resource_dir)} {}
  ControllerSession(const ControllerSession&) = delete;
  ControllerSession& operator=(const ControllerSession&) = delete;

  device::DeviceServices& services() { return services_; }
  StopSwitch& stop() { return stop_; }
  FailureTrail& trail() { return trail_; }
  DownloadMeter& meter() { return meter_; }

 private:
  StopSwitch stop_;
  FailureTrail trail_;
  DownloadMeter meter_;
  StoppableClock clock_;
  ScopedSerialBackend serial_;
  ScopedUsbBackend usb_;
  device::DeviceServices services_;
};

}  // namespace kelo::cli
