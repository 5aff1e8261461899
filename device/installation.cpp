#include "device/installation.h"

#include "device/serial/boot_mode_entry.h"
#include "device/serial/discovery.h"
#include "device/dfu/flash_image.h"
#include "device/diagnostic_text.h"
#include "device/fixed_waits.h"
#include "device/image_progress.h"
#include "device/images/image_check.h"
#include "device/scope/scoped_bus.h"
#include "device/serial/setup_status_watch.h"
#include "device/serial/status_link.h"

namespace kelo::device {

// How the controller came back after the program image. Outside the unnamed
// namespace: the coroutine frame of install_program holds one.
enum class ProgramReturn { Normal, BootLoader, Absent };

namespace {

constexpr std::string_view kSetupImage = "firmware/setup.bin";
constexpr std::string_view kProgramImage = "firmware/program.bin";

// How long, and how often, the controller is looked for once the program
// image is written: it leaves the bus, restarts and is listed again. The
// reset is over once it is listed, so every look saves waiting; a listing
// costs well under a millisecond (scripts/bench/find-device.sh).
constexpr std::chrono::milliseconds kReturnWindow = std::chrono::seconds{10};
constexpr std::chrono::milliseconds kReturnPoll{50};

// Looks for the controller until it runs its normal firmware or the window
// has passed; a boot loader still listed at first is one that has not
// restarted yet, so only the last look tells.
asio::awaitable<ProgramReturn> await_return(DeviceServices& services) {
  const auto deadline = services.clock.now() + kReturnWindow;
  for (;;) {
    const auto found = locate_device(services.serial);
    if (found && !found->second.isDfu) co_return ProgramReturn::Normal;
    if (services.clock.now() >= deadline) co_return found ? ProgramReturn::BootLoader : ProgramReturn::Absent;
    co_await services.clock.pause(kReturnPoll);
  }
}

std::string place_text(const DevicePort& port) {
  return port.usbPath ? " at USB " + *port.usbPath : std::string();
}

}  // namespace

asio::awaitable<std::expected<void, DeviceError>> install_setup(DeviceServices& services,
                                                                DeviceEvents& events) {
  auto found = locate_device(services.serial);
  if (!found) {
    services.journal.failure("no controller port before the setup image");
    co_return std::unexpected(DeviceError::NotFound);
  }
  services.journal.note("controller on " + found->second.portName +
                        (found->second.isDfu ? " (boot loader)" : " (normal mode)") +
                        place_text(found->second));
  // Both images, before the controller is touched: a reset that could not
  // go on to the program image must not erase the working firmware.
  if (auto checked = check_images(services, {kSetupImage, kProgramImage}); !checked) {
    co_return std::unexpected(checked.error());
  }
  // From here on only the controller found is looked at.
  ScopedDeviceServices place(services, BusScope::at_or_everything(found->second.usbPath));

  // A controller already in its boot loader needs no touch.
  if (!found->second.isDfu) {
    auto boot_port = co_await enter_boot_mode(place.services(), found->second);
    if (!boot_port) co_return std::unexpected(DeviceError::BootModeFail);
  }

  ImageProgress progress(events, "setup");
  if (auto written = co_await flash_image(place.services(), kSetupImage, &progress); !written) {
    co_return std::unexpected(written.error());
  }
  co_await services.clock.pause(kPauseAfterImage);
  co_return std::expected<void, DeviceError>{};
}

asio::awaitable<std::expected<void, DeviceError>> install_program(DeviceServices& services,
                                                                  DeviceEvents& events) {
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
  events.install_status(InstallStatus::FirmwareInstallStart);
  // Again, as the image may have changed since install_setup; before the
  // touch, so that a refused image leaves the setup image running.
  if (auto checked = check_images(services, {kProgramImage}); !checked) {
    co_return std::unexpected(checked.error());
  }

  auto found = locate_device(services.serial);
  if (!found) {
    services.journal.failure("no controller port after the memory was initialised");
    co_return std::unexpected(DeviceError::NotFound);
  }
  link.reset();
  // From here on only the controller that reported is looked at.
  ScopedDeviceServices place(services, BusScope::at_or_everything(found->second.usbPath));

  // The setup image's port is touched whatever mode its identity claims.
  if (auto boot_port = co_await enter_boot_mode(place.services(), found->second); !boot_port) {
    co_return std::unexpected(DeviceError::BootModeFail);
  }
  ImageProgress progress(events, "program");
  if (auto written = co_await flash_image(place.services(), kProgramImage, &progress); !written) {
    co_return std::unexpected(written.error());
  }

  // Only the program image running in normal mode counts. A controller
  // back in its boot loader did not start what was written: that fails the
  // command. One not found at all is told to the page by the event alone.
  const ProgramReturn returned = co_await await_return(place.services());
  if (returned != ProgramReturn::Normal) {
    services.journal.failure(returned == ProgramReturn::BootLoader
                                 ? "the controller came back in its boot loader after the program image"
                                 : "the controller did not come back within " + seconds_text(kReturnWindow) +
                                       " after the program image");
    events.install_status(InstallStatus::FirmwareInstallError);
    if (returned == ProgramReturn::BootLoader) co_return std::unexpected(DeviceError::UploadError);
  } else {
    events.install_status(InstallStatus::FirmwareInstallSuccess);
    events.install_status(InstallStatus::InitComplete);
  }
  co_return std::expected<void, DeviceError>{};
}

}  // namespace kelo::device
