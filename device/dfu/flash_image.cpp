#include "device/dfu/flash_image.h"

#include <optional>

#include "device/dfu/dfu_image_download.h"
#include "device/dfu/dfu_target.h"
#include "device/dfu/image_file.h"
#include "device/dfu/progress_throttle.h"
#include "device/diagnostic_text.h"

namespace kelo::device {

asio::awaitable<std::expected<void, DeviceError>> flash_image(DeviceServices& services,
                                                              std::string_view relative_path,
                                                              FlashProgressListener* progress) {
  auto& journal = services.journal;
  // Declared first so that it is released last, after the device.
  auto context = services.usb.create_context();
  if (!context) {
    journal.failure("USB could not be started for " + std::string(relative_path));
    co_return std::unexpected(DeviceError::UsbError);
  }

  auto target = co_await open_boot_loader(**context, services.clock);
  if (!target) {
    journal.failure("boot loader unusable after " + std::to_string(kBootLoaderOpenAttempts) + " attempts: " +
                    std::string(describe(target.error())) + " (" + std::string(relative_path) + ")");
    co_return std::unexpected(DeviceError::UsbError);
  }

  if (services.resource_dir.empty()) {
    journal.failure("the program's folder is unknown: no " + std::string(relative_path));
    co_return std::unexpected(DeviceError::FileNotFound);
  }
  const auto path = services.resource_dir / std::filesystem::path(relative_path);
  auto image = ImageFile::open(path);
  if (!image) {
    journal.failure("image " + std::string(relative_path) + " could not be opened");
    co_return std::unexpected(DeviceError::FileNotFound);
  }

  std::optional<ProgressThrottle> throttle;
  if (progress != nullptr) throttle.emplace(*progress, services.clock);
  target->start_address_override = kImageStartAddress;
  const auto started = services.clock.now();
  std::optional<FlashActivity::Mark> flashing(std::in_place, services.flashing);
  auto written = download_image(*target, *image, services.clock, throttle ? &*throttle : nullptr);
  flashing.reset();
  if (!written) {
    journal.failure(written.error().cause + " (" + std::string(relative_path) + ")");
    co_return std::unexpected(DeviceError::UploadError);
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(services.clock.now() - started);
  journal.note("image " + std::string(relative_path) + " written: " + std::to_string(written->bytes) +
               " bytes, " + std::to_string(written->erase_count) + " erases, " + seconds_text(took) + ", " +
               std::string(describe(written->read_back)));
  co_return std::expected<void, DeviceError>{};
}

}  // namespace kelo::device
