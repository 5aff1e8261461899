#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kelo::sim::testbed {

struct ControlSetup {
  std::uint8_t request_type = 0;
  std::uint8_t request = 0;
  std::uint16_t value = 0;
  std::uint16_t index = 0;
  std::uint16_t length = 0;
};

// What an emulated USB device does with the requests that reach its usbfs
// node. Called from umockdev's worker thread.
class UsbBehaviour {
 public:
  virtual ~UsbBehaviour() = default;
  // The length of the data stage (bytes written into data for an IN
  // request), or nothing for a STALL.
  virtual std::optional<std::size_t> control(const ControlSetup& setup, std::span<std::uint8_t> data) = 0;
  virtual bool set_alt_setting(std::uint8_t interface_number, std::uint8_t alternate_setting) = 0;
  // A USB port reset. False when the device comes back as another device:
  // the kernel then drops the old one and the caller sees ENODEV.
  virtual bool reset() = 0;
};

}  // namespace kelo::sim::testbed
