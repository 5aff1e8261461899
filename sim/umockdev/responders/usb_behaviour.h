#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

namespace kelo::sim::umockdev {

struct ControlSetup {
  std::uint8_t request_type = 0;
  std::uint8_t request = 0;
  std::uint16_t value = 0;
  std::uint16_t index = 0;
  std::uint16_t length = 0;
};

// What an emulated USB device does with the requests that reach its usbfs
// node, per program that opened it (the client key). Failures are errno
// values as the kernel would give them: EPIPE for a stall, ENODEV for a
// device that left the bus. Called from umockdev's worker thread.
class UsbBehaviour {
 public:
  using Client = const void*;
  virtual ~UsbBehaviour() = default;
  virtual int open(Client client) = 0;
  virtual void close(Client client) = 0;
  virtual int claim(Client client, std::uint8_t interface_number) = 0;
  virtual int release(Client client, std::uint8_t interface_number) = 0;
  virtual int set_alt_setting(Client client, std::uint8_t interface_number,
                              std::uint8_t alternate_setting) = 0;
  // The length of the data stage (bytes written into data for an IN request).
  virtual std::expected<std::size_t, int> control(Client client, const ControlSetup& setup,
                                                  std::span<std::uint8_t> data) = 0;
  // A port reset. ENODEV when the device comes back as another one: the
  // kernel then drops the old device.
  virtual int reset(Client client) = 0;
};

}  // namespace kelo::sim::umockdev
