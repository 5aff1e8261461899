#pragma once

#include "device/device_events.h"
#include "host/log/run_log.h"

namespace kelo::host {

// Passes every event on to the page and writes each status report
// ("install-status") to the run log. Write progress is not logged: the
// written image's summary says what support needs.
class LoggedEventSink final : public device::DeviceEvents {
 public:
  LoggedEventSink(device::DeviceEvents& next, RunLog& log) : next_(next), log_(log) {}
  void install_status(device::InstallStatus status) noexcept override;
  void flash_progress(std::string_view image, const device::FlashProgress& progress) noexcept override;

 private:
  device::DeviceEvents& next_;
  RunLog& log_;
};

}  // namespace kelo::host
