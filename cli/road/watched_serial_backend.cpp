#include "cli/road/watched_serial_backend.h"

#include <string>

#include "device/diagnostic_text.h"

namespace kelo::cli {

namespace {

using device::SerialFailure;

class StoppablePort final : public device::SerialPort {
 public:
  StoppablePort(std::unique_ptr<device::SerialPort> inner, std::string name, const StopSwitch& stop,
                FailureTrail& trail)
      : inner_(std::move(inner)), name_(std::move(name)), stop_(stop), trail_(trail) {}

  std::expected<std::size_t, SerialFailure> read(std::span<std::uint8_t> buffer) override {
    if (stop_.stopped()) return std::unexpected(SerialFailure::Io);
    return noted("read", inner_->read(buffer));
  }
  std::expected<std::size_t, SerialFailure> write(std::span<const std::uint8_t> bytes) override {
    if (stop_.stopped()) return std::unexpected(SerialFailure::Io);
    return noted("write", inner_->write(bytes));
  }
  std::expected<void, SerialFailure> set_dtr(bool level) override {
    if (stop_.stopped()) return std::unexpected(SerialFailure::Io);
    return inner_->set_dtr(level);
  }

 private:
  std::expected<std::size_t, SerialFailure> noted(const char* what,
                                                  std::expected<std::size_t, SerialFailure> result) {
    if (!result)
      trail_.note(std::string("serial ") + what + " on " + name_ + ": " +
                  std::string(device::describe(result.error())));
    return result;
  }

  std::unique_ptr<device::SerialPort> inner_;
  std::string name_;
  const StopSwitch& stop_;
  FailureTrail& trail_;
};

}  // namespace

std::expected<std::vector<device::SerialPortInfo>, SerialFailure> WatchedSerialBackend::list_ports() {
  if (stop_.stopped()) return std::unexpected(SerialFailure::Io);
  auto ports = inner_.list_ports();
  if (!ports) {
    trail_.note("serial port listing: " + std::string(device::describe(ports.error())));
  }
  return ports;
}

std::expected<std::unique_ptr<device::SerialPort>, SerialFailure> WatchedSerialBackend::open(
    const std::string& name, const device::SerialSettings& settings) {
  if (stop_.stopped()) return std::unexpected(SerialFailure::Io);
  auto port = inner_.open(name, settings);
  if (!port) {
    trail_.note("cannot open " + name + ": " + std::string(device::describe(port.error())));
    return std::unexpected(port.error());
  }
  return std::make_unique<StoppablePort>(std::move(*port), name, stop_, trail_);
}

}  // namespace kelo::cli
