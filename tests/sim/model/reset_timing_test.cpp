// The controller's share of a reset, as reset_timing() reads it off the
// configuration, against the time the emulated controller really takes on
// the virtual clock.
#include "sim/model/reset_timing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/sim/model/scripted_host.h"
#include "tests/support/build_paths.h"

namespace kelo::sim {
namespace {

// Reads the file as raw bytes; binary mode keeps them unchanged on every platform. A file that
// does not open gives an empty vector.
std::vector<std::uint8_t> shipped_image(const std::string& name) {
  std::ifstream in(kelo::test::source_dir() + "/resources/firmware/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One kind of boot loader with the image it is sent. The same values set up the emulated
// controller, the calculated timing and the host's download, so the three agree on them.
struct TimedBootLoader {
  std::string name;
  FlashLayout layout;
  std::uint16_t version;
  std::uint8_t attributes;
  std::uint16_t transfer_size;
  milliseconds erase_time;
  milliseconds write_time;
  std::string image;
};

ControllerConfig timed_config(const TimedBootLoader& kind) {
  ControllerConfig config;
  config.layout = kind.layout;
  config.dfu.functional.dfu_version = kind.version;
  config.dfu.functional.attributes = kind.attributes;
  config.dfu.functional.transfer_size = kind.transfer_size;
  config.dfu.erase_time = kind.erase_time;
  config.dfu.write_time = kind.write_time;
  // The fixed times differ from one another (3, 40 and 90 ms), so a calculation that took one for
  // another would miss the measured total.
  config.dfu.set_address_time = milliseconds{3};
  config.dfu.manifest_time = milliseconds{40};
  config.restart_time = milliseconds{90};
  return config;
}

class ImageTiming : public testing::TestWithParam<TimedBootLoader> {};

TEST_P(ImageTiming, DownloadAndRestartTakeWhatTheTimingSays) {
  const auto& kind = GetParam();
  TestRig bench;
  ControllerConfig config = timed_config(kind);
  config.power_up = PowerUp::BootLoader;
  auto& controller = bench.add_controller(config);
  const auto image = shipped_image(kind.image);
  // Both sizes are those of the one image under test, so the setup part of the timing can be
  // compared whichever image the row names.
  const ResetTiming timing = reset_timing(config, image.size(), image.size());

  const auto started = bench.elapsed();
  // The host must cut blocks to the size the device announces and speak the protocol of its
  // version; otherwise its requests would not be the ones the timing counts.
  ASSERT_TRUE(test::download(
      bench, image, {.transfer_size = kind.transfer_size, .dfuse = kind.version == dfu::kVersionDfuSe}));
  // An exact comparison works because the clock is virtual: it moves on by the waits in the
  // emulation, not by the speed of the machine.
  EXPECT_EQ(bench.elapsed() - started, download_work(config, image.size()));
  EXPECT_EQ(timing.setup_download, download_work(config, image.size()));

  // Two checks 1 ms apart pin the end of the restart down: still restarting just before the
  // calculated time, and no longer so once it is reached.
  bench.run_for(timing.image_to_start - milliseconds{1});
  EXPECT_EQ(controller.mode(), Mode::Restarting);
  bench.run_for(milliseconds{1});
  // Setup and program images start into different modes, so the test only rules out the two in
  // which no image runs.
  EXPECT_NE(controller.mode(), Mode::Restarting);
  EXPECT_NE(controller.mode(), Mode::BootLoader);
}

// The rows vary protocol version, flash layout, transfer size and attributes. The last two lack
// the flag for detaching by itself, and the last one is plain DFU 1.1, for which the host is told
// not to use the DfuSe commands.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ImageTiming,
    testing::Values(TimedBootLoader{"DfuSeSetupImage", FlashLayout::mixed_sectors(), dfu::kVersionDfuSe,
                                    dfu::kCanDownload | dfu::kCanUpload | dfu::kWillDetach, 2048,
                                    milliseconds{24}, milliseconds{2}, "setup.bin"},
                    TimedBootLoader{"DfuSeProgramImage", FlashLayout::mixed_sectors(), dfu::kVersionDfuSe,
                                    dfu::kCanDownload | dfu::kCanUpload | dfu::kWillDetach, 2048,
                                    milliseconds{24}, milliseconds{2}, "program.bin"},
                    TimedBootLoader{"DfuSeNeedsReset128K", FlashLayout::uniform_128k(), dfu::kVersionDfuSe,
                                    dfu::kCanDownload, 1024, milliseconds{250}, milliseconds{2},
                                    "program.bin"},
                    TimedBootLoader{"PlainDfuNeedsReset", FlashLayout::mixed_sectors(), dfu::kVersionDfu11,
                                    dfu::kCanDownload, 4096, milliseconds{120}, milliseconds{8},
                                    "program.bin"}),
    [](const auto& info) { return info.param.name; });

TEST(ResetTiming, TheTouchBringsTheBootLoaderWhenTheTimingSays) {
  TestRig bench;
  ControllerConfig config;
  config.touch_reboot_time = milliseconds{230};
  auto& controller = bench.add_controller(config);
  const auto timing = reset_timing(config, 0, 0);

  ASSERT_TRUE(test::touch(bench, "/dev/ttyACM0"));
  // At 229 ms the controller must still be restarting, and at 230 ms the boot loader must be
  // there. A reboot that is early or late by one millisecond fails one of the two checks.
  bench.run_for(timing.touch_to_boot_loader - milliseconds{1});
  EXPECT_EQ(controller.mode(), Mode::Restarting);
  bench.run_for(milliseconds{1});
  EXPECT_EQ(controller.mode(), Mode::BootLoader);
}

TEST(ResetTiming, TheLastReportComesWhenTheTimingSays) {
  TestRig bench;
  ControllerConfig config;
  config.installed_firmware = shipped_image("setup.bin");
  config.setup = SetupScenario::standard(milliseconds{310});
  bench.add_controller(config);
  // No download takes place here, so both image sizes are zero; only the time of the status
  // reports is used.
  const auto timing = reset_timing(config, 0, 0);

  auto port = std::move(*bench.serial.open("/dev/ttyACM0", test::kStatusLine));
  std::array<std::uint8_t, 2> hello{};
  ASSERT_EQ(test::read_exactly(bench, *port, hello), 2u);
  const std::uint8_t answer[] = {0xFF, 0x55};
  ASSERT_TRUE(port->write(answer));
  // The reports are timed from the answer, so the clock is read after the write; the wait for the
  // greeting does not count.
  const auto answered = bench.elapsed();
  std::array<std::uint8_t, 44> frames{};
  ASSERT_EQ(test::read_exactly(bench, *port, frames), frames.size());
  // The status is the last byte of a frame, so the last of the 44 bytes is the fourth frame's
  // status. Success there shows that the reports ran to their end before the time is compared.
  EXPECT_EQ(frames.back(), status_code::kMemoryInitSuccess);
  EXPECT_EQ(bench.elapsed() - answered, timing.status_reports);
}

}  // namespace
}  // namespace kelo::sim
