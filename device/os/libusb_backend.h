#pragma once

#include "device/usb_backend.h"

namespace kelo::device {

// USB through libusb 1.0: one libusb context per create_context().
class LibUsbBackend final : public UsbBackend {
 public:
  std::expected<std::unique_ptr<UsbContext>, UsbFailure> create_context() override;
};

}  // namespace kelo::device
