#include "device/serial/status_link.h"

#include <array>

#include "device/serial/discovery.h"
#include "device/serial/serial_reads.h"

namespace kelo::device {

namespace {

constexpr std::array<std::uint8_t, 2> kHandshake{0xFF, 0x55};

std::unique_ptr<SerialPort> try_open(SerialBackend& serial) {
  auto found = locate_device(serial);
  if (!found) return nullptr;
  auto port = serial.open(found->second.portName, kStatusLinkSettings);
  if (!port) return nullptr;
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

  std::unique_ptr<SerialPort> port;
  while (!(port = try_open(services.serial))) {
    if (clock.now() > deadline) co_return std::unexpected(DeviceError::Timeout);
    co_await clock.pause(kOpenRetryPause);
  }

  while (true) {
    if (clock.now() > deadline) co_return std::unexpected(DeviceError::Timeout);
    auto first = co_await hunt_byte(*port, clock);
    if (!first || *first != kHandshake[0]) continue;
    auto second = co_await hunt_byte(*port, clock);
    if (second && *second == kHandshake[1]) break;  // any other byte is consumed
  }

  auto written = port->write(kHandshake);
  if (!written || *written != kHandshake.size()) co_return std::unexpected(DeviceError::CommunicationError);
  co_return std::move(port);
}

}  // namespace kelo::device
