#include "boot_mode_entry.h"

namespace kelo::device {

// Not built yet.
asio::awaitable<std::expected<DevicePort, DeviceError>> enter_boot_mode(DeviceServices&, DevicePort) {
  co_return std::unexpected(DeviceError::BootModeFail);
}

}  // namespace kelo::device
