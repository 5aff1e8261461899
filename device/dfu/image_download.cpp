#include "device/dfu/image_download.h"

#include "device/dfu/dfu_download.h"
#include "device/dfu/dfu_target.h"
#include "device/dfu/image_file.h"

namespace kelo::device {

asio::awaitable<std::expected<void, DeviceError>> flash_image(DeviceServices& services,
                                                              std::string_view relative_path) {
  // Declared first so that it is released last, after the device.
  auto context = services.usb.create_context();
  if (!context) co_return std::unexpected(DeviceError::UsbError);

  auto target = co_await open_boot_loader(**context, services.clock);
  if (!target) co_return std::unexpected(DeviceError::UsbError);

  if (services.resource_dir.empty()) co_return std::unexpected(DeviceError::FileNotFound);
  auto image = ImageFile::open(services.resource_dir / std::filesystem::path(relative_path));
  if (!image) co_return std::unexpected(DeviceError::FileNotFound);

  target->start_address_override = kImageStartAddress;
  if (!download_image(*target, *image, services.clock)) co_return std::unexpected(DeviceError::UploadError);
  co_return std::expected<void, DeviceError>{};
}

}  // namespace kelo::device
