#include "device/serial/setup_status_watch.h"

#include "device/serial/status_frame.h"
#include "device/serial/status_link.h"
#include "device/serial/status_link_recovery.h"

namespace kelo::device {

asio::awaitable<std::expected<void, DeviceError>> watch_setup_status(DeviceServices& services,
                                                                     std::unique_ptr<SerialPort>& link,
                                                                     DeviceEvents& events) {
  Clock& clock = services.clock;
  auto window_start = clock.now();
  while (true) {
    const auto window_end = window_start + kStatusWatchWindow;
    if (clock.now() > window_end) co_return std::unexpected(DeviceError::Timeout);

    if (!link) {
      // Only a report renews the window: the search gets what is left of it.
      auto back = co_await reopen_status_link(services, window_end);
      if (!back) co_return std::unexpected(back.error());
      link = std::move(*back);
    }

    // Not even a frame in progress outlasts the window.
    auto frame = read_status_frame(*link, clock, kFrameHuntWindow, window_end);
    if (!frame) {
      // The controller left: its port is dead for good, so let it go now.
      if (frame.error() == FrameMiss::PortGone) link.reset();
      // A broken port fails every read at once; without this pause the watch
      // would spin a core until its window ends.
      if (frame.error() == FrameMiss::PortFailed) co_await clock.pause(kStatusLinkSettings.timeout);
      continue;
    }
    // Only one-byte frames are status reports; others do not renew the window.
    if (frame->payload.size() != 1) continue;

    window_start = clock.now();
    const auto status = install_status_from_byte(frame->payload.front());
    events.install_status(status);
    if (status == InstallStatus::MemoryInitSuccess) co_return std::expected<void, DeviceError>{};
  }
}

}  // namespace kelo::device
