#include "device/serial/status_link_recovery.h"

#include <algorithm>

#include "device/serial/discovery.h"
#include "device/serial/status_link.h"

namespace kelo::device {

asio::awaitable<std::expected<std::unique_ptr<SerialPort>, DeviceError>> reopen_status_link(
    DeviceServices& services, Clock::time_point deadline) {
  Clock& clock = services.clock;
  while (clock.now() <= deadline) {
    if (auto found = locate_device(services.serial)) {
      // The boot loader does not run the setup image: no report will come.
      if (found->second.isDfu) co_return std::unexpected(DeviceError::CommunicationError);

      if (auto port = open_link_port(services.serial, found->second.portName)) {
        const auto hunt_end = std::min(deadline, clock.now() + kHandshakeWindow);
        auto answered = co_await answer_handshake(**port, clock, hunt_end);
        if (answered) co_return std::move(*port);
        if (answered.error() == HandshakeMiss::AnswerFailed) {
          co_return std::unexpected(DeviceError::CommunicationError);
        }
        // Gone again, or silent: closed here, looked for again below.
      }
    }
    co_await clock.pause(kRelookPause);
  }
  co_return std::unexpected(DeviceError::Timeout);
}

}  // namespace kelo::device
