#pragma once

#include "cli/road/download_meter.h"
#include "cli/road/failure_trail.h"
#include "cli/road/stop_switch.h"
#include "device/usb_backend.h"

namespace kelo::cli {

// The USB bus as one controller's reset sees it: every control transfer
// shown to the download meter, failures noted in the trail, and every call
// failing once the stop switch is thrown.
class WatchedUsbBackend final : public device::UsbBackend {
 public:
  WatchedUsbBackend(device::UsbBackend& inner, const StopSwitch& stop, FailureTrail& trail,
                    DownloadMeter& meter)
      : inner_(inner), stop_(stop), trail_(trail), meter_(meter) {}

  std::expected<std::unique_ptr<device::UsbContext>, device::UsbFailure> create_context() override;

 private:
  device::UsbBackend& inner_;
  const StopSwitch& stop_;
  FailureTrail& trail_;
  DownloadMeter& meter_;
};

}  // namespace kelo::cli
