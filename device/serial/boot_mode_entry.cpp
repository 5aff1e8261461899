#include "device/serial/boot_mode_entry.h"

#include "device/diagnostic_text.h"
#include "device/fixed_waits.h"
#include "device/scope/scoped_bus.h"
#include "device/serial/discovery.h"

namespace kelo::device {

namespace {

constexpr SerialSettings kTouchSettings{
    .baud_rate = 1200, .dtr = false, .rts = false, .timeout = std::chrono::milliseconds(10)};
constexpr std::chrono::milliseconds kSearchPause{250};
constexpr int kSearchAttempts = 30;

}  // namespace

asio::awaitable<std::expected<DevicePort, DeviceError>> enter_boot_mode(DeviceServices& services,
                                                                        DevicePort port) {
  // Only a controller's port is touched: a name from elsewhere could be any
  // device of the system. Its place on the bus is the listing's, whatever
  // the caller said, and the boot loader is looked for there alone.
  auto controller = find_controller_port(services.serial, port.portName);
  if (!controller) {
    services.journal.failure("port " + port.portName + " is not a controller's port: not touched");
    co_return std::unexpected(DeviceError::Disconnected);
  }
  ScopedDeviceServices place(services, BusScope::at_or_everything(controller->second.usbPath));

  // The touch: the controller restarts into its boot loader when its port is
  // opened at 1200 baud and closed again, without a byte exchanged.
  auto touched = services.serial.open(port.portName, kTouchSettings);
  if (!touched) {
    services.journal.failure("port " + port.portName + " could not be opened for the 1200-baud touch (" +
                             std::string(describe(touched.error())) + ")");
    co_return std::unexpected(DeviceError::Disconnected);
  }
  touched->reset();  // closed at once: the port is never held across a wait

  co_await services.clock.pause(kTouchSettleDelay);
  for (int attempt = 1; attempt <= kSearchAttempts; ++attempt) {
    if (auto boot_port = locate_boot_port(place.services().serial)) {
      services.journal.note("boot loader's port " + boot_port->portName + " after the touch of " +
                            port.portName);
      co_return std::move(*boot_port);
    }
    co_await services.clock.pause(kSearchPause);
  }
  services.journal.failure("no boot loader's port appeared after the touch of " + port.portName);
  co_return std::unexpected(DeviceError::BootModeFail);
}

}  // namespace kelo::device
