#include "sim/kelo_sim/scenarios.h"

#include <algorithm>
#include <cmath>

#include "sim/model/dfu_protocol.h"
#include "sim/model/setup_scenario.h"
#include "sim/kelo_sim/text_format.h"

namespace kelo::sim::umockdev {

namespace {

using std::chrono::milliseconds;

// Paced for a person watching the wizard: each step of the setup image
// stays on screen for a moment.
constexpr milliseconds kDemoStatusPause{1500};

ControllerConfig normal() {
  ControllerConfig config;
  config.setup = SetupScenario::standard(kDemoStatusPause);
  return config;
}

ControllerConfig boot() {
  ControllerConfig config = normal();
  config.power_up = PowerUp::BootLoader;
  return config;
}

ControllerConfig stranded() {
  ControllerConfig config = normal();
  // Erased by a reset that was cut off: the boot loader has nothing valid
  // to start, so every restart but a written image's ends in it again.
  config.installed_firmware = std::vector<std::uint8_t>{};
  return config;
}

ControllerConfig no_upload() {
  ControllerConfig config = normal();
  // A boot loader that does not let the flash be read back (bitCanUpload clear).
  config.dfu.functional.attributes = dfu::kCanDownload | dfu::kWillDetach;
  return config;
}

ControllerConfig silent_write_fault() {
  ControllerConfig config = normal();
  // One byte of every image stored wrong, with no DFU error: only a read-back sees it.
  config.dfu.stores_wrong_byte_at = 0x08050000;
  return config;
}

ControllerConfig touch_fails() {
  ControllerConfig config = normal();
  // A controller's own firmware that misses the touch; the setup image the
  // reset writes answers it, so the reset can finish after the manual step.
  config.faults.firmware_ignores_touch = true;
  return config;
}

ControllerConfig memory_error() {
  using namespace status_code;
  ControllerConfig config = normal();
  config.setup = SetupScenario::statuses(
      {kCryptochipInitStart, kCryptochipInitSuccess, kMemoryInitStart, kMemoryInitError}, kDemoStatusPause);
  config.later_setup = SetupScenario::standard(kDemoStatusPause);
  return config;
}

ControllerConfig no_return() {
  ControllerConfig config = normal();
  config.faults.program_never_starts = true;
  return config;
}

ControllerConfig plain_dfu() {
  ControllerConfig config = normal();
  // DFU 1.1 without the ST extension; neither manifestation tolerant nor
  // detaching by itself, so the host ends the download with a USB reset.
  config.dfu.functional.dfu_version = dfu::kVersionDfu11;
  config.dfu.functional.attributes = dfu::kCanDownload;
  config.alt_names = {"KELO application"};
  return config;
}

ControllerConfig realistic() {
  // An STM32-class flash of 128 KiB sectors: erasing one takes about 1 s,
  // programming 2 KiB about 8 ms. Both at a quarter, in proportion.
  ControllerConfig config;
  config.layout = FlashLayout::uniform_128k();
  config.dfu.erase_time = milliseconds{250};
  config.dfu.mass_erase_time = milliseconds{4000};
  config.dfu.write_time = milliseconds{2};
  config.dfu.set_address_time = milliseconds{1};
  config.dfu.manifest_time = milliseconds{50};
  config.touch_reboot_time = milliseconds{500};
  config.restart_time = milliseconds{250};
  return config;
}

constexpr Scenario kScenarios[] = {
    {"normal", "a controller in normal mode that runs the whole reset when driven right", normal},
    {"boot", "a controller that starts in its boot loader (DfuSe, serial port 2341:0364)", boot},
    {"stranded",
     "left in its boot loader by an interrupted reset, with erased flash: a press of reset (press-reset 1) "
     "brings it back in the boot loader",
     stranded},
    {"touch-fails",
     "the firmware ignores the 1200-baud touch (the setup image answers it); a double press of reset "
     "(press-reset 2) brings the boot loader",
     touch_fails},
    {"memory-error", "the setup image reports MemoryInitError the first time and succeeds when run again",
     memory_error},
    {"no-return", "the program image never starts: the controller does not come back after it", no_return},
    {"no-upload", "a boot loader that does not allow reading the flash back (bitCanUpload clear)", no_upload},
    {"silent-write-fault", "the boot loader stores the byte at 0x08050000 wrong and reports success",
     silent_write_fault},
    {"plain-dfu", "a plain DFU 1.1 boot loader (no DfuSe) that needs a USB reset after the download",
     plain_dfu},
    {"realistic",
     "128 KiB flash sectors with erase and write times in an STM32's proportion (for benchmarks)", realistic},
};

milliseconds scaled(milliseconds duration, double scale) {
  return milliseconds{
      static_cast<milliseconds::rep>(std::llround(static_cast<double>(duration.count()) * scale))};
}

void scale_setup(SetupScenario& setup, double scale) {
  setup.handshake_period = std::max(milliseconds{1}, scaled(setup.handshake_period, scale));
  for (auto& step : setup.steps) step.pause = scaled(step.pause, scale);
}

}  // namespace

std::span<const Scenario> scenarios() { return kScenarios; }

const Scenario* find_scenario(std::string_view name) {
  const auto found = std::ranges::find(kScenarios, name, &Scenario::name);
  return found == std::end(kScenarios) ? nullptr : &*found;
}

ControllerConfig scale_timings(ControllerConfig config, double scale) {
  config.touch_reboot_time = scaled(config.touch_reboot_time, scale);
  config.restart_time = scaled(config.restart_time, scale);
  // Flash work keeps at least 1 ms: a DfuSe boot loader always answers the
  // first GETSTATUS after a command with dfuDNBUSY, and hosts such as
  // dfu-util insist on it.
  for (auto* work : {&config.dfu.erase_time, &config.dfu.mass_erase_time, &config.dfu.set_address_time,
                     &config.dfu.write_time, &config.dfu.manifest_time}) {
    if (work->count() > 0) *work = std::max(milliseconds{1}, scaled(*work, scale));
  }
  scale_setup(config.setup, scale);
  if (config.later_setup) scale_setup(*config.later_setup, scale);
  for (auto& fault : config.faults.vanish) {
    if (fault.back_after) fault.back_after = scaled(*fault.back_after, scale);
  }
  return config;
}

void add_bench(Emulator& emulator, std::span<const Scenario* const> chosen, int count, double scale) {
  for (int i = 0; i < count; ++i) {
    const Scenario& scenario = *chosen[static_cast<std::size_t>(i) % chosen.size()];
    ControllerConfig config = scale_timings(scenario.config(), scale);
    // Controllers of one bench have serial numbers of their own.
    if (i > 0 && config.serial_number) config.serial_number = text_format("KV-%06d", i + 1);
    emulator.add_controller(std::move(config));
  }
}

}  // namespace kelo::sim::umockdev
