#pragma once

#include <string>
#include <vector>

#include "device/serial_port.h"

namespace kelo::test {

// A serial backend that only lists: for lookups that never open a port.
class ListingSerialBackend final : public device::SerialBackend {
 public:
  std::vector<device::SerialPortInfo> ports;
  bool listing_fails = false;
  int listings = 0;
  std::vector<std::string> opened;  // names asked for, in order (every open fails)

  std::expected<std::vector<device::SerialPortInfo>, device::SerialFailure> list_ports() override {
    ++listings;
    if (listing_fails) return std::unexpected(device::SerialFailure::Io);
    return ports;
  }
  std::expected<std::unique_ptr<device::SerialPort>, device::SerialFailure> open(
      const std::string& name, const device::SerialSettings&) override {
    opened.push_back(name);
    return std::unexpected(device::SerialFailure::NoSuchPort);
  }
};

inline device::SerialPortInfo usb_port(std::string name, std::uint16_t vid, std::uint16_t pid,
                                       std::optional<std::string> serial = "SN1",
                                       std::optional<std::string> usb_path = std::nullopt) {
  return {std::move(name), true, vid, pid, std::move(serial), std::move(usb_path)};
}

}  // namespace kelo::test
