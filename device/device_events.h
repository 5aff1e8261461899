#pragma once

#include <string_view>

#include "device/flash_progress.h"
#include "device/install_status.h"

namespace kelo::device {

// What the device link reports as it goes, as typed values: the status
// reports of the setup image and of the installation, and the progress of
// each image's download ("setup", "program"). Whoever listens turns them
// into words or JSON. Reporting is fire and forget: a listener's failure is
// its own business.
class DeviceEvents {
 public:
  virtual ~DeviceEvents() = default;
  virtual void install_status(InstallStatus status) noexcept = 0;
  virtual void flash_progress(std::string_view image, const FlashProgress& progress) noexcept = 0;

  // A listener that keeps nothing, for callers that have none.
  static DeviceEvents& none();
};

}  // namespace kelo::device
