#include "installation.h"

namespace kelo::device {

// Not built yet.
asio::awaitable<std::expected<void, DeviceError>> install_setup(DeviceServices&, EventSink&) {
  co_return std::unexpected(DeviceError::NotFound);
}

asio::awaitable<std::expected<void, DeviceError>> install_program(DeviceServices&, EventSink&) {
  co_return std::unexpected(DeviceError::NotFound);
}

}  // namespace kelo::device
