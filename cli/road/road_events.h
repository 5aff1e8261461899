#pragma once

#include <functional>
#include <string>

#include "cli/output/reporter.h"
#include "cli/road/reset_outcome.h"
#include "cli/road/stop_switch.h"
#include "device/device_events.h"

namespace kelo::cli {

// The device link's events, as the reset follows them. Until
// MemoryInitSuccess the status reports are the setup image's; an error
// report that the wizard answers with "Try again" (Error, MemoryInitError,
// FirmwareInstallError) stops the reset at once instead of waiting out the
// silence. After it, FirmwareInstallStart opens the program image and
// FirmwareInstallError says the controller did not come back. Each image's
// write progress goes to `write_progress` as a fraction of the image.
class RoadEvents final : public device::DeviceEvents {
 public:
  RoadEvents(Reporter& reporter, std::string who, StopSwitch& stop,
             std::function<void()> program_image_started, std::function<void(double fraction)> write_progress)
      : reporter_(reporter),
        who_(std::move(who)),
        stop_(stop),
        program_image_started_(std::move(program_image_started)),
        write_progress_(std::move(write_progress)) {}

  void install_status(device::InstallStatus status) noexcept override;
  void flash_progress(std::string_view image, const device::FlashProgress& progress) noexcept override;

  bool controller_lost() const { return controller_lost_; }
  // Each image's read-back as its download's last report told it.
  ImageReadBacks read_backs() const { return read_backs_; }

 private:
  Reporter& reporter_;
  std::string who_;
  StopSwitch& stop_;
  std::function<void()> program_image_started_;
  std::function<void(double)> write_progress_;
  bool memory_ready_ = false;
  bool controller_lost_ = false;
  ImageReadBacks read_backs_;
};

}  // namespace kelo::cli
