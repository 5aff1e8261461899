#pragma once

#include "device/device_services.h"
#include "tests/support/scripted_serial.h"

namespace kelo::test {

// No USB device at all: the status link never touches USB.
class NoUsbBackend final : public device::UsbBackend {
 public:
  std::expected<std::unique_ptr<device::UsbContext>, device::UsbFailure> create_context() override {
    return std::unexpected(device::UsbFailure::Other);
  }
};

// A scripted controller port and the clock it runs on, as DeviceServices.
struct ScriptedDevices {
  ManualClock clock;
  ScriptedSerialBackend serial{clock};
  NoUsbBackend usb;
  device::DeviceServices services{serial, usb, clock, {}};
  ScriptedLine& line = serial.line;

  void send(std::chrono::milliseconds at, const Bytes& bytes) { line.send(at, bytes); }
};

}  // namespace kelo::test
