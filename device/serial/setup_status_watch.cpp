#include "device/serial/setup_status_watch.h"

#include "device/serial/status_frame.h"
#include "device/serial/status_link.h"

namespace kelo::device {

asio::awaitable<std::expected<void, DeviceError>> watch_setup_status(SerialPort& port, Clock& clock,
                                                                     EventSink& events) {
  auto window_start = clock.now();
  while (true) {
    if (clock.now() > window_start + kStatusWatchWindow) co_return std::unexpected(DeviceError::Timeout);

    auto frame = read_status_frame(port, clock, kFrameHuntWindow);
    if (!frame) {
      // A port that has gone fails every read at once; without this pause the
      // watch would spin a core until its window ends.
      if (frame.error() == FrameMiss::PortFailed) co_await clock.pause(kStatusLinkSettings.timeout);
      continue;
    }
    // Only one-byte frames are status reports; others do not renew the window.
    if (frame->payload.size() != 1) continue;

    window_start = clock.now();
    const auto status = install_status_from_byte(frame->payload.front());
    emit_install_status(events, status);
    if (status == InstallStatus::MemoryInitSuccess) co_return std::expected<void, DeviceError>{};
  }
}

}  // namespace kelo::device
