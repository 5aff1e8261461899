// The whole factory reset against the emulated controller, with the shipped
// images, on each kind of boot loader.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/sim/model/scripted_host.h"
#include "tests/support/build_paths.h"

namespace kelo::sim {
namespace {

// Takes an emulated controller through a complete reset: touch the serial port, download
// setup.bin, answer the setup image's handshake, touch again, download program.bin. The same steps
// run for each boot loader kind, whose parameters go into the controller's configuration. Between
// steps the test advances bench time with run_for, so that the controller can restart before the
// next step relies on its new mode.
std::vector<std::uint8_t> shipped(const std::string& name) {
  std::ifstream in(kelo::test::source_dir() + "/resources/firmware/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct BootLoaderKind {
  std::string name;
  FlashLayout layout;
  std::uint16_t version;
  std::uint8_t attributes;
  std::uint16_t transfer_size;
};

class FactoryReset : public testing::TestWithParam<BootLoaderKind> {};

TEST_P(FactoryReset, EndsWithTheProgramImageRunning) {
  const auto& kind = GetParam();
  TestRig bench;
  ControllerConfig config;
  config.layout = kind.layout;
  config.dfu.functional.dfu_version = kind.version;
  config.dfu.functional.attributes = kind.attributes;
  config.dfu.functional.transfer_size = kind.transfer_size;
  auto& controller = bench.add_controller(config);
  // The host side has to speak the same dialect as the emulated device, so both take their
  // transfer size and protocol from the same parameter.
  const test::DownloadOptions options{.transfer_size = kind.transfer_size,
                                      .dfuse = kind.version == dfu::kVersionDfuSe};
  const auto setup = shipped("setup.bin");
  const auto program = shipped("program.bin");

  ASSERT_TRUE(test::touch(bench, "/dev/ttyACM0"));
  bench.run_for(milliseconds{1000});
  auto written = test::download(bench, setup, options);
  ASSERT_TRUE(written) << written.error();
  bench.run_for(milliseconds{2000});
  ASSERT_EQ(controller.mode(), Mode::Setup);
  {
    // The port lives in its own block so that it is closed before the second touch and before the
    // final all_released check.
    auto port = std::move(*bench.serial.open("/dev/ttyACM0", test::kStatusLine));
    std::array<std::uint8_t, 2> hello{};
    ASSERT_EQ(test::read_exactly(bench, *port, hello), 2u);
    const std::uint8_t answer[] = {0xFF, 0x55};
    ASSERT_TRUE(port->write(answer));
    std::array<std::uint8_t, 44> frames{};
    ASSERT_EQ(test::read_exactly(bench, *port, frames), frames.size());
    // Index 43 is the last of the 44 bytes read, so a change in the length of what comes before
    // the status shifts this check onto another byte.
    EXPECT_EQ(frames[43], status_code::kMemoryInitSuccess);
  }
  ASSERT_TRUE(test::touch(bench, "/dev/ttyACM0"));
  bench.run_for(milliseconds{1000});
  written = test::download(bench, program, options);
  ASSERT_TRUE(written) << written.error();
  bench.run_for(milliseconds{2000});

  EXPECT_EQ(controller.mode(), Mode::Normal);
  // Normal mode alone would not prove success, since the controller also reports it when running
  // its field firmware.
  EXPECT_EQ(controller.installed_image(), ImageKind::Program);
  const auto flash = controller.flash();
  // Flash contents are indexed from the layout's base, not from address zero: with a base of
  // 0x08000000 the image would start at index 0x40000.
  const auto offset = 0x08040000 - kind.layout.base;
  EXPECT_TRUE(std::equal(program.begin(), program.end(), flash.begin() + offset));
  EXPECT_EQ(controller.log().touches, 2u);
  EXPECT_TRUE(bench.all_released());
  EXPECT_LT(bench.elapsed(), std::chrono::minutes{1});
}

// The transfer sizes change how the images are cut up: the 185097 bytes of setup.bin take 91
// blocks at 2048, 181 at 1024 and 46 at 4096, the last one short each time.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FactoryReset,
    testing::Values(BootLoaderKind{"DfuSeWillDetach", FlashLayout::mixed_sectors(), dfu::kVersionDfuSe,
                                   dfu::kCanDownload | dfu::kCanUpload | dfu::kWillDetach, 2048},
                    BootLoaderKind{"DfuSeNeedsReset128K", FlashLayout::uniform_128k(), dfu::kVersionDfuSe,
                                   dfu::kCanDownload, 1024},
                    BootLoaderKind{"PlainDfuNeedsReset", FlashLayout::mixed_sectors(), dfu::kVersionDfu11,
                                   dfu::kCanDownload, 4096}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kelo::sim
