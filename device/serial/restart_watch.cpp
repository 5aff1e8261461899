#include "device/serial/restart_watch.h"

#include "device/serial/discovery.h"

namespace kelo::device {

namespace {

// Well below the time a controller takes to leave the bus and come back.
constexpr std::chrono::milliseconds kRestartLook{50};

}  // namespace

asio::awaitable<std::optional<std::pair<DeviceInfo, DevicePort>>> await_restart(
    DeviceServices& services, const std::function<bool()>& go_on) {
  bool left = false;
  while (!go_on || go_on()) {
    auto found = locate_device(services.serial);
    if (!found) {
      left = true;
    } else if (!found->second.isDfu) {
      co_return found;
    } else if (left) {
      services.journal.note("the controller on " + found->second.portName +
                            " came back in its boot loader: it has no valid image to start");
      co_return found;
    }
    co_await services.clock.pause(kRestartLook);
  }
  co_return std::nullopt;
}

}  // namespace kelo::device
