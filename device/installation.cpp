#include "device/installation.h"

#include "device/serial/boot_mode_entry.h"
#include "device/serial/discovery.h"
#include "device/dfu/image_download.h"
#include "device/diagnostic_text.h"
#include "device/flash_progress_events.h"
#include "device/serial/setup_status_watch.h"
#include "device/serial/status_link.h"

namespace kelo::device {

namespace {

constexpr std::string_view kSetupImage = "firmware/setup.bin";
constexpr std::string_view kProgramImage = "firmware/program.bin";

// The controller restarts into what was just written.
constexpr std::chrono::milliseconds kPauseAfterImage = std::chrono::seconds{2};

}  // namespace

asio::awaitable<std::expected<void, DeviceError>> install_setup(DeviceServices& services, EventSink& events) {
  auto found = locate_device(services.serial);
  if (!found) {
    services.journal.failure("no controller port before the setup image");
    co_return std::unexpected(DeviceError::NotFound);
  }
  services.journal.note("controller on " + found->second.portName +
                        (found->second.isDfu ? " (boot loader)" : " (normal mode)"));

  // A controller already in its boot loader needs no touch.
  if (!found->second.isDfu) {
    auto boot_port = co_await enter_boot_mode(services, found->second);
    if (!boot_port) co_return std::unexpected(DeviceError::BootModeFail);
  }

  FlashProgressEvents progress(events, "setup");
  if (auto written = co_await flash_image(services, kSetupImage, &progress); !written) {
    co_return std::unexpected(written.error());
  }
  co_await services.clock.pause(kPauseAfterImage);
  co_return std::expected<void, DeviceError>{};
}

asio::awaitable<std::expected<void, DeviceError>> install_program(DeviceServices& services,
                                                                  EventSink& events) {
  // Held until the boot-mode touch below, which needs the same port; the
  // destructor closes it on every earlier return.
  std::unique_ptr<SerialPort> link;
  if (auto opened = co_await open_status_link(services, kHandshakeWindow)) {
    link = std::move(*opened);
  } else if (opened.error() != DeviceError::Disconnected) {
    co_return std::unexpected(opened.error());
  }
  // A port that went away during the handshake (a pulled cable) is looked
  // for again by the watch, as one that goes away later.

  if (auto watched = co_await watch_setup_status(services, link, events); !watched) {
    services.journal.failure("no status report from the setup image within " +
                             seconds_text(kStatusWatchWindow));
    co_return std::unexpected(watched.error());
  }
  emit_install_status(events, InstallStatus::FirmwareInstallStart);

  auto found = locate_device(services.serial);
  if (!found) {
    services.journal.failure("no controller port after the memory was initialised");
    co_return std::unexpected(DeviceError::NotFound);
  }
  link.reset();

  // The setup image's port is touched whatever mode its identity claims.
  if (auto boot_port = co_await enter_boot_mode(services, found->second); !boot_port) {
    co_return std::unexpected(DeviceError::BootModeFail);
  }
  FlashProgressEvents progress(events, "program");
  if (auto written = co_await flash_image(services, kProgramImage, &progress); !written) {
    co_return std::unexpected(written.error());
  }
  co_await services.clock.pause(kPauseAfterImage);

  // Only the program image running in normal mode counts. A controller
  // back in its boot loader did not start what was written: that fails the
  // command. One not found at all is told to the page by the event alone.
  const auto found_after = locate_device(services.serial);
  if (!found_after || found_after->second.isDfu) {
    services.journal.failure(found_after
                                 ? "the controller came back in its boot loader after the program image"
                                 : "the controller did not come back after the program image");
    emit_install_status(events, InstallStatus::FirmwareInstallError);
    if (found_after) co_return std::unexpected(DeviceError::UploadError);
  } else {
    emit_install_status(events, InstallStatus::FirmwareInstallSuccess);
    emit_install_status(events, InstallStatus::InitComplete);
  }
  co_return std::expected<void, DeviceError>{};
}

}  // namespace kelo::device
