#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/usb_descriptor_types.h"

namespace kelo::device {

// Why a USB operation failed, in the terms the download engine cares about.
enum class UsbFailure : std::uint8_t {
  NoDevice,  // the device left the bus
  NotFound,  // entity not found (a reset device that re-enumerated answers this)
  Pipe,      // the request was stalled
  Timeout,
  Access,
  Busy,
  Io,
  Other,
};

struct UsbSetup {
  std::uint8_t request_type;
  std::uint8_t request;
  std::uint16_t value;
  std::uint16_t index;
};

// An opened USB device. Destroying it closes the device; claimed
// interfaces must be released before.
class UsbDeviceHandle {
 public:
  virtual ~UsbDeviceHandle() = default;
  virtual std::expected<void, UsbFailure> claim_interface(std::uint8_t interface_number) = 0;
  virtual std::expected<void, UsbFailure> release_interface(std::uint8_t interface_number) = 0;
  virtual std::expected<void, UsbFailure> set_alt_setting(std::uint8_t interface_number,
                                                          std::uint8_t alternate_setting) = 0;
  virtual std::expected<UsbDeviceDescriptor, UsbFailure> device_descriptor() = 0;
  virtual std::expected<UsbConfigDescriptor, UsbFailure> config_descriptor(std::uint8_t index) = 0;
  // A synchronous control transfer; the direction follows bit 7 of
  // request_type. Returns the number of bytes transferred.
  virtual std::expected<std::size_t, UsbFailure> control_transfer(const UsbSetup& setup,
                                                                  std::span<std::uint8_t> data,
                                                                  std::chrono::milliseconds timeout) = 0;
  virtual std::expected<void, UsbFailure> reset_device() = 0;
};

// A device of one bus listing, not yet opened.
class UsbDevice {
 public:
  virtual ~UsbDevice() = default;
  virtual std::expected<UsbDeviceDescriptor, UsbFailure> descriptor() = 0;
  virtual std::expected<std::unique_ptr<UsbDeviceHandle>, UsbFailure> open() = 0;
  // Bus and hub ports, in the form of SerialPortInfo::usb_path; empty when
  // the backend cannot say.
  virtual std::optional<std::string> port_path() { return std::nullopt; }
};

// One USB session (a libusb context); it outlives every device and handle
// taken from it.
class UsbContext {
 public:
  virtual ~UsbContext() = default;
  virtual std::expected<std::vector<std::unique_ptr<UsbDevice>>, UsbFailure> devices() = 0;
};

class UsbBackend {
 public:
  virtual ~UsbBackend() = default;
  virtual std::expected<std::unique_ptr<UsbContext>, UsbFailure> create_context() = 0;
};

}  // namespace kelo::device
