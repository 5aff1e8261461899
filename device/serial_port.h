#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelo::device {

// Why a serial operation failed. Callers map it to their own DeviceError;
// the cause itself never reaches the user.
enum class SerialFailure : std::uint8_t {
  NoSuchPort,  // the port is not there (any more): also a read or write on a port whose device has gone
  Busy,        // another program holds it
  Config,      // a setting was refused
  Io,          // read, write or listing failed
};

// One entry of the system's serial-port listing, in the listing's order.
struct SerialPortInfo {
  std::string name;
  bool usb = false;
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::optional<std::string> serial_number;
  // Where the port's USB device is plugged in: bus and hub ports, "1-4.2"
  // (see usb_port_path.h). It stays the same while the device restarts into
  // another mode, so it tells controllers apart across re-enumerations.
  // Empty when the platform cannot say.
  std::optional<std::string> usb_path;
};

// Line settings applied when a port is opened. The framing is always 8N1
// without flow control, and the port is always opened exclusively for
// reading and writing.
struct SerialSettings {
  std::uint32_t baud_rate = 9600;
  bool dtr = false;                        // level of DTR once the settings are applied
  bool rts = false;                        // level of RTS once the settings are applied
  std::chrono::milliseconds timeout{500};  // per read and per write
};

// An open serial port; destroying it closes the port.
class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // Reads up to buffer.size() bytes, waiting at most the port's time-out in
  // all. Returns how many arrived (0 on a time-out).
  virtual std::expected<std::size_t, SerialFailure> read(std::span<std::uint8_t> buffer) = 0;
  // Writes all bytes within the port's time-out; returns how many were written.
  virtual std::expected<std::size_t, SerialFailure> write(std::span<const std::uint8_t> bytes) = 0;
  virtual std::expected<void, SerialFailure> set_dtr(bool level) = 0;
};

// The platform's serial ports: the listing and opening by name.
class SerialBackend {
 public:
  virtual ~SerialBackend() = default;
  virtual std::expected<std::vector<SerialPortInfo>, SerialFailure> list_ports() = 0;
  virtual std::expected<std::unique_ptr<SerialPort>, SerialFailure> open(const std::string& name,
                                                                         const SerialSettings& settings) = 0;
};

}  // namespace kelo::device
