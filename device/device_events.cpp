#include "device/device_events.h"

namespace kelo::device {

namespace {

class SilentEvents final : public DeviceEvents {
 public:
  void install_status(InstallStatus) noexcept override {}
  void flash_progress(std::string_view, const FlashProgress&) noexcept override {}
};

}  // namespace

DeviceEvents& DeviceEvents::none() {
  static SilentEvents events;
  return events;
}

}  // namespace kelo::device
