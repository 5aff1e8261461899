#pragma once

#include "cli/road/bus_scope.h"
#include "cli/road/download_meter.h"
#include "cli/road/failure_trail.h"
#include "cli/road/stop_switch.h"
#include "device/usb_backend.h"

namespace kelo::cli {

// The USB bus as one controller's reset sees it: only the devices of its
// scope, every control transfer shown to the download meter, failures noted
// in the trail, and every call failing once the stop switch is thrown.
class ScopedUsbBackend final : public device::UsbBackend {
 public:
  ScopedUsbBackend(device::UsbBackend& inner, BusScope scope, const StopSwitch& stop, FailureTrail& trail,
                   DownloadMeter& meter)
      : inner_(inner), scope_(std::move(scope)), stop_(stop), trail_(trail), meter_(meter) {}

  std::expected<std::unique_ptr<device::UsbContext>, device::UsbFailure> create_context() override;

 private:
  device::UsbBackend& inner_;
  BusScope scope_;
  const StopSwitch& stop_;
  FailureTrail& trail_;
  DownloadMeter& meter_;
};

}  // namespace kelo::cli
