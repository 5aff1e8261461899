#pragma once

#include <string>
#include <string_view>

#include "device/device_events.h"
#include "device/flash_progress.h"

namespace kelo::device {

// Passes one image's download progress on to the device events, with the
// image's name.
class ImageProgress final : public FlashProgressListener {
 public:
  ImageProgress(DeviceEvents& events, std::string_view image) : events_(events), image_(image) {}
  void on_progress(const FlashProgress& progress) noexcept override {
    events_.flash_progress(image_, progress);
  }

 private:
  DeviceEvents& events_;
  std::string image_;
};

}  // namespace kelo::device
