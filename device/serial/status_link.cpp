#include "device/serial/status_link.h"

#include <array>

#include "device/diagnostic_text.h"
#include "device/serial/discovery.h"
#include "device/serial/serial_reads.h"

namespace kelo::device {

namespace {

constexpr std::array<std::uint8_t, 2> kHandshake{0xFF, 0x55};

// `why_not` keeps the last reason the port could not be had, for the journal.
std::unique_ptr<SerialPort> try_open(SerialBackend& serial, std::string& port_name, std::string& why_not) {
  auto found = locate_device(serial);
  if (!found) {
    why_not = "no controller port listed";
    return nullptr;
  }
  port_name = found->second.portName;
  auto port = serial.open(port_name, kStatusLinkSettings);
  if (!port) {
    why_not = "port " + port_name + " could not be opened (" + std::string(describe(port.error())) + ")";
    return nullptr;
  }
  // The setup image talks once DTR is up; a port that refuses it may still work.
  (void)(*port)->set_dtr(true);
  return std::move(*port);
}

// One byte of the handshake hunt. A failed port fails every read at once:
// waiting one byte time-out keeps the hunt from spinning until its window ends.
asio::awaitable<std::expected<std::uint8_t, ReadMiss>> hunt_byte(SerialPort& port, Clock& clock) {
  auto byte = read_byte(port);
  if (!byte && byte.error() == ReadMiss::PortFailed) co_await clock.pause(kStatusLinkSettings.timeout);
  co_return byte;
}

}  // namespace

asio::awaitable<std::expected<std::unique_ptr<SerialPort>, DeviceError>> open_status_link(
    DeviceServices& services, std::chrono::milliseconds handshake_window) {
  Clock& clock = services.clock;
  const auto deadline = clock.now() + handshake_window;

  const std::string window = seconds_text(handshake_window);
  std::string port_name;
  std::string why_not;
  std::unique_ptr<SerialPort> port;
  while (!(port = try_open(services.serial, port_name, why_not))) {
    if (clock.now() > deadline) {
      services.journal.failure("status link: no port within " + window + ": " + why_not);
      co_return std::unexpected(DeviceError::Timeout);
    }
    co_await clock.pause(kOpenRetryPause);
  }

  bool port_failed = false;
  while (true) {
    if (clock.now() > deadline) {
      services.journal.failure(port_failed
                                   ? "status link: port " + port_name + " vanished during the handshake"
                                   : "status link: no handshake on " + port_name + " within " + window);
      co_return std::unexpected(DeviceError::Timeout);
    }
    auto first = co_await hunt_byte(*port, clock);
    if (!first) port_failed = port_failed || first.error() == ReadMiss::PortFailed;
    if (!first || *first != kHandshake[0]) continue;
    auto second = co_await hunt_byte(*port, clock);
    if (second && *second == kHandshake[1]) break;  // any other byte is consumed
  }

  auto written = port->write(kHandshake);
  if (!written || *written != kHandshake.size()) {
    services.journal.failure("status link: the handshake answer could not be written to " + port_name);
    co_return std::unexpected(DeviceError::CommunicationError);
  }
  services.journal.note("status link open on " + port_name);
  co_return std::move(port);
}

}  // namespace kelo::device
