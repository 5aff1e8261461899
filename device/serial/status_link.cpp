/*
 * Opens the controller's serial port and performs the greeting that turns it into a usable status
 * link. open_status_link retries try_open until a port opens, then runs answer_handshake against
 * the same deadline, and journals a failure before returning it as a DeviceError. The port stays
 * in a unique_ptr all the way, so each early return closes it. Reads and writes block the calling
 * thread; only the pauses suspend the coroutine.
 */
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
  // The lookup is repeated on each try, so a controller that comes back under another port name is
  // still found.
  auto found = locate_device(serial);
  if (!found) {
    why_not = "no controller port listed";
    return nullptr;
  }
  // Stored before the open, so that the name is known to the caller's journal lines.
  port_name = found->second.portName;
  auto port = open_link_port(serial, port_name);
  if (!port) {
    why_not = "port " + port_name + " could not be opened (" + std::string(describe(port.error())) + ")";
    return nullptr;
  }
  return std::move(*port);
}

// One byte of the handshake hunt. A failed port fails every read at once:
// waiting one byte time-out keeps the hunt from spinning until its window ends.
asio::awaitable<std::expected<std::uint8_t, ReadMiss>> hunt_byte(SerialPort& port, Clock& clock) {
  auto byte = read_byte(port);
  // Only PortFailed needs the pause: a time-out has already spent its wait inside the read, and
  // for PortGone the callers stop at once.
  if (!byte && byte.error() == ReadMiss::PortFailed) co_await clock.pause(kStatusLinkSettings.timeout);
  co_return byte;
}

bool gone(const std::expected<std::uint8_t, ReadMiss>& byte) {
  return !byte && byte.error() == ReadMiss::PortGone;
}

// Disconnected is kept apart from the other two because it is the one case where looking for the
// port again makes sense.
DeviceError link_error(HandshakeMiss miss) {
  switch (miss) {
    case HandshakeMiss::TimedOut:
      break;
    case HandshakeMiss::PortGone:
      return DeviceError::Disconnected;
    case HandshakeMiss::AnswerFailed:
      return DeviceError::CommunicationError;
  }
  return DeviceError::Timeout;
}

}  // namespace

std::expected<std::unique_ptr<SerialPort>, SerialFailure> open_link_port(SerialBackend& serial,
                                                                         const std::string& name) {
  auto port = serial.open(name, kStatusLinkSettings);
  if (!port) return std::unexpected(port.error());
  // The setup image talks once DTR is up; a port that refuses it may still work.
  (void)(*port)->set_dtr(true);
  return std::move(*port);
}

asio::awaitable<std::expected<void, HandshakeMiss>> answer_handshake(SerialPort& port, Clock& clock,
                                                                     Clock::time_point deadline) {
  while (true) {
    if (clock.now() > deadline) co_return std::unexpected(HandshakeMiss::TimedOut);
    auto first = co_await hunt_byte(port, clock);
    // A device that has left never answers on this port again.
    if (gone(first)) co_return std::unexpected(HandshakeMiss::PortGone);
    // A time-out and a wrong byte are treated alike: both go back to the deadline check. Noise
    // such as 00 FF 55 therefore still matches from its second byte on.
    if (!first || *first != kHandshake[0]) continue;
    auto second = co_await hunt_byte(port, clock);
    if (gone(second)) co_return std::unexpected(HandshakeMiss::PortGone);
    if (second && *second == kHandshake[1]) break;  // any other byte is consumed
  }

  auto written = port.write(kHandshake);
  // Tested ahead of the general write failure, so a cable pulled during the answer counts as
  // PortGone, which reopen_status_link retries, and not as AnswerFailed, which ends its search.
  if (!written && written.error() == SerialFailure::NoSuchPort)
    co_return std::unexpected(HandshakeMiss::PortGone);
  // A short write is a failure too: one byte out of two is no complete answer.
  if (!written || *written != kHandshake.size()) co_return std::unexpected(HandshakeMiss::AnswerFailed);
  co_return std::expected<void, HandshakeMiss>{};
}

asio::awaitable<std::expected<std::unique_ptr<SerialPort>, DeviceError>> open_status_link(
    DeviceServices& services, std::chrono::milliseconds handshake_window) {
  Clock& clock = services.clock;
  // One deadline covers both phases: if the port takes 2 s of a 3 s window to open, 1 s is left
  // for the handshake hunt.
  const auto deadline = clock.now() + handshake_window;

  const std::string window = seconds_text(handshake_window);
  std::string port_name;
  std::string why_not;
  std::unique_ptr<SerialPort> port;
  // The try comes before the deadline check, so even a window of zero gets one attempt, and
  // why_not is always filled when the failure is journaled.
  while (!(port = try_open(services.serial, port_name, why_not))) {
    if (clock.now() > deadline) {
      services.journal.failure("status link: no port within " + window + ": " + why_not);
      co_return std::unexpected(DeviceError::Timeout);
    }
    co_await clock.pause(kOpenRetryPause);
  }

  if (auto answered = co_await answer_handshake(*port, clock, deadline); !answered) {
    switch (answered.error()) {
      case HandshakeMiss::TimedOut:
        services.journal.failure("status link: no handshake on " + port_name + " within " + window);
        break;
      case HandshakeMiss::PortGone:
        services.journal.failure("status link: port " + port_name + " vanished during the handshake");
        break;
      case HandshakeMiss::AnswerFailed:
        services.journal.failure("status link: the handshake answer could not be written to " + port_name);
        break;
    }
    co_return std::unexpected(link_error(answered.error()));
  }
  services.journal.note("status link open on " + port_name);
  co_return std::move(port);
}

}  // namespace kelo::device
