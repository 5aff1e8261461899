#pragma once

#include "cli/road/failure_trail.h"
#include "cli/road/stop_switch.h"
#include "device/usb_backend.h"

namespace kelo::cli {

// The USB bus as one controller's reset sees it: failures noted in the
// trail, and every call failing once the stop switch is thrown.
class WatchedUsbBackend final : public device::UsbBackend {
 public:
  WatchedUsbBackend(device::UsbBackend& inner, const StopSwitch& stop, FailureTrail& trail)
      : inner_(inner), stop_(stop), trail_(trail) {}

  std::expected<std::unique_ptr<device::UsbContext>, device::UsbFailure> create_context() override;

 private:
  device::UsbBackend& inner_;
  const StopSwitch& stop_;
  FailureTrail& trail_;
};

}  // namespace kelo::cli
