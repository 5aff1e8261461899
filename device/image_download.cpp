#include "image_download.h"

namespace kelo::device {

// Not built yet.
asio::awaitable<std::expected<void, DeviceError>> flash_image(DeviceServices&, std::string_view) {
  co_return std::unexpected(DeviceError::UsbError);
}

}  // namespace kelo::device
