#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "device/usb_backend.h"

namespace kelo::cli {

// Counts the image bytes that leave for the boot loader in DFU_DNLOAD
// requests, so that an image write can show how far it has come. DfuSe
// commands (erase, set address: block 0 with at most 5 bytes) are not image
// bytes.
class DownloadMeter {
 public:
  using Listener = std::function<void(std::uint64_t bytes_sent)>;

  void listen(Listener listener) { listener_ = std::move(listener); }
  void restart() { sent_ = 0; }
  void observe(const device::UsbSetup& setup, std::span<const std::uint8_t> data);

 private:
  Listener listener_;
  std::uint64_t sent_ = 0;
};

}  // namespace kelo::cli
