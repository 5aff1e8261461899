#pragma once

#include "device/device_services.h"
#include "tests/support/no_usb_backend.h"
#include "tests/support/scripted_serial.h"

namespace kelo::test {

// A scripted controller port and the clock it runs on, as DeviceServices.
struct ScriptedDevices {
  ManualClock clock;
  ScriptedSerialBackend serial{clock};
  NoUsbBackend usb;  // the status link never touches USB
  device::DeviceServices services{serial, usb, clock, {}};
  ScriptedLine& line = serial.line;

  void send(std::chrono::milliseconds at, const Bytes& bytes) { line.send(at, bytes); }
};

}  // namespace kelo::test
