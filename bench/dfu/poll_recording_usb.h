#pragma once

#include <chrono>

#include "device/usb_channel.h"

namespace kelo::bench {

// Passes everything to another USB backend and adds up the poll timeouts
// that the device asks for while it is busy (DFU_GETSTATUS replies in
// dfuDNLOAD-SYNC, dfuDNBUSY, dfuMANIFEST-SYNC or dfuMANIFEST): the least
// time any host needs for the same download.
class PollRecordingUsb final : public device::UsbBackend {
 public:
  explicit PollRecordingUsb(device::UsbBackend& inner) : inner_(inner) {}
  std::expected<std::unique_ptr<device::UsbContext>, device::UsbFailure> create_context() override;
  std::chrono::milliseconds busy_time() const { return busy_time_; }

 private:
  device::UsbBackend& inner_;
  std::chrono::milliseconds busy_time_{0};
};

}  // namespace kelo::bench
