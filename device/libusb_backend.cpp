#include "libusb_backend.h"

namespace kelo::device {

// Not built yet.
std::expected<std::unique_ptr<UsbContext>, UsbFailure> LibUsbBackend::create_context() {
  return std::unexpected(UsbFailure::Other);
}

}  // namespace kelo::device
