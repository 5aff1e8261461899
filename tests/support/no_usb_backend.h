#pragma once

#include <expected>
#include <memory>

#include "device/usb_backend.h"

namespace kelo::test {

// No USB device at all: for tests whose code under test never reaches USB.
class NoUsbBackend final : public device::UsbBackend {
 public:
  std::expected<std::unique_ptr<device::UsbContext>, device::UsbFailure> create_context() override {
    return std::unexpected(device::UsbFailure::Other);
  }
};

}  // namespace kelo::test
