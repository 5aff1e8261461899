#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "device/usb_backend.h"
#include "sim/model/dfu_device.h"

namespace kelo::sim {

// What the host did to one controller, in order, for tests to assert on.
struct ControllerLog {
  struct SerialOpen {
    TimePoint at;
    std::string port;
    std::uint32_t baud_rate;
    bool dtr;
    bool rts;
    std::chrono::milliseconds timeout;
  };
  struct DtrChange {
    TimePoint at;
    bool level;
  };
  struct ControlRequest {
    TimePoint at;
    device::UsbSetup setup;
    std::size_t length;  // wLength
    bool stalled;
  };
  struct Event {
    TimePoint at;
    std::string what;
  };

  std::vector<SerialOpen> serial_opens;
  std::vector<DtrChange> dtr_changes;
  std::vector<std::uint8_t> received;  // every byte the host wrote to the serial port
  unsigned touches = 0;                // 1200-baud touches that switched to the boot loader
  std::vector<ControlRequest> requests;
  unsigned usb_opens = 0;
  unsigned usb_resets = 0;
  std::vector<std::uint8_t> claimed_interfaces;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> alt_settings;  // interface, alternate setting
  // The controller's own story: "boot loader up", "setup image up", "unplugged"...
  std::vector<Event> events;
};

}  // namespace kelo::sim
