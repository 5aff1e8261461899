#pragma once

#include <asio/awaitable.hpp>
#include <expected>
#include <string_view>

#include "device/device_error.h"
#include "device/device_services.h"
#include "device/flash_progress.h"

namespace kelo::device {

// Writes the resource image at `relative_path` ("firmware/setup.bin") into
// the boot loader through USB DFU. Errors: UsbError, FileNotFound, UploadError;
// the cause of each goes to the services' journal. `progress`, when given,
// hears how far the download is, at most every 100 ms of the services' clock.
asio::awaitable<std::expected<void, DeviceError>> flash_image(DeviceServices& services,
                                                              std::string_view relative_path,
                                                              FlashProgressListener* progress = nullptr);

}  // namespace kelo::device
