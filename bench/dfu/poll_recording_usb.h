#pragma once

#include <chrono>

#include "device/usb_backend.h"

namespace kelo::bench {

// Passes everything to another USB backend and adds up the poll timeouts
// that the device asks for while it is busy (DFU_GETSTATUS replies in
// dfuDNLOAD-SYNC, dfuDNBUSY, dfuMANIFEST-SYNC or dfuMANIFEST): the least
// time any host needs for the same download. Also counts the control
// transfers and the time spent in them: what the bus costs on top.
class PollRecordingUsb final : public device::UsbBackend {
 public:
  struct Figures {
    std::chrono::milliseconds busy_time{0};
    std::chrono::steady_clock::duration transfer_time{0};
    unsigned transfers = 0;
  };
  explicit PollRecordingUsb(device::UsbBackend& inner) : inner_(inner) {}
  std::expected<std::unique_ptr<device::UsbContext>, device::UsbFailure> create_context() override;
  const Figures& figures() const { return figures_; }

 private:
  device::UsbBackend& inner_;
  Figures figures_;
};

}  // namespace kelo::bench
