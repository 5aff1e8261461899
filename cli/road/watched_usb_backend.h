#pragma once

#include "cli/road/failure_trail.h"
#include "cli/road/stop_switch.h"
#include "device/hooked_usb_backend.h"
#include "device/usb_backend.h"

namespace kelo::cli {

// The USB bus as one controller's reset sees it: failures noted in the
// trail, and every call failing once the stop switch is thrown, except the
// release of an interface, which is how the download engine gives the
// device back.
class WatchedUsbBackend final : public device::UsbBackend {
 public:
  WatchedUsbBackend(device::UsbBackend& inner, const StopSwitch& stop, FailureTrail& trail);

  std::expected<std::unique_ptr<device::UsbContext>, device::UsbFailure> create_context() override {
    return hooked_.create_context();
  }

 private:
  device::HookedUsbBackend hooked_;
};

}  // namespace kelo::cli
