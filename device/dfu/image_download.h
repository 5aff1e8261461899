#pragma once

#include <asio/awaitable.hpp>
#include <expected>
#include <string_view>

#include "device/device_error.h"
#include "device/device_services.h"

namespace kelo::device {

// Writes the resource image at `relative_path` ("firmware/setup.bin") into
// the boot loader through USB DFU. Errors: UsbError, FileNotFound, UploadError.
asio::awaitable<std::expected<void, DeviceError>> flash_image(DeviceServices& services,
                                                              std::string_view relative_path);

}  // namespace kelo::device
