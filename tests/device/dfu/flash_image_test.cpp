// flash_image writing whole images into the emulated boot loader: which
// requests, in which order, what ends up in flash, and what is left open.
#include <gtest/gtest.h>

#include "device/dfu/flash_image.h"
#include "tests/device/dfu/dfu_test_support.h"
#include "tests/support/run_task.h"
#include "sim/in_process/test_rig.h"
#include "tests/support/build_paths.h"
#include "tests/support/byte_sizes.h"

namespace kelo::device {
namespace {

using test::Bytes;
using test::ResourceDir;
namespace dfu = sim::dfu;

using test::KiB;
// 256 KiB above the flash base. Spelled out instead of taken from the engine, so a changed start
// address there shows up as a failure here.
constexpr std::uint32_t kStart = 0x08040000;

// One boot loader and one image length. The last two fields have defaults, so only rows about
// descriptor placement or manifestation time need to give them.
struct DownloadCase {
  const char* name;
  sim::FlashLayout layout;
  std::uint16_t dfu_version;
  std::uint8_t attributes;
  std::uint16_t transfer_size;
  std::size_t image_length;
  bool expect_reset;
  sim::FunctionalPlacement placement = sim::FunctionalPlacement::AfterLastAltSetting;
  std::chrono::milliseconds manifest_time{150};
};

void PrintTo(const DownloadCase& c, std::ostream* os) { *os << c.name; }

sim::ControllerConfig boot_loader_config(const DownloadCase& c) {
  sim::ControllerConfig config;
  config.power_up = sim::PowerUp::BootLoader;
  config.layout = c.layout;
  config.dfu.functional = {c.attributes, 255, c.transfer_size, c.dfu_version};
  config.functional_placement = c.placement;
  config.dfu.manifest_time = c.manifest_time;
  return config;
}

// Rounds up, so a partial block counts as one: 5000 bytes in blocks of 64 give 79, the last
// holding 8 bytes. The zero-length end block is not included.
std::size_t blocks_for(std::size_t length, std::size_t transfer_size) {
  return (length + transfer_size - 1) / transfer_size;
}

// gtest builds a new fixture for each case, so the controller's record and log hold nothing from
// an earlier download.
class FlashImage : public testing::TestWithParam<DownloadCase> {
 protected:
  sim::TestRig bench;
  ResourceDir resources;
};

TEST_P(FlashImage, WritesTheImageFromTheStartAddress) {
  const DownloadCase& c = GetParam();
  auto& controller = bench.add_controller(boot_loader_config(c));
  const Bytes image = test::image_of(c.image_length);
  resources.write("firmware/setup.bin", image);
  // A copy of everything below the image, taken before the download, to show later that no erase
  // or write strayed under the start address.
  const Bytes below_before = controller.read_flash(sim::FlashLayout{}.base, kStart - sim::FlashLayout{}.base);
  auto services = bench.services(resources.path());
  const auto descriptors_before = test::open_descriptors();

  const auto written = test::run_task(flash_image(services, "firmware/setup.bin"));

  // ASSERT, because the checks below describe a completed download and would only add noise after
  // a failed one.
  ASSERT_TRUE(written) << to_string(written.error());
  const auto record = controller.dfu_record();
  const auto log = controller.log();
  const bool dfuse = c.dfu_version == dfu::kVersionDfuSe;

  // Erase pass: every sector of the emulated flash that the image touches,
  // once, at the sector's own start, in address order.
  std::vector<std::uint32_t> expected_erases;
  if (dfuse) {
    // A second flash model built from the same layout serves as the sector map, so the expected
    // erases do not come from the layout string the engine parses.
    const sim::FlashMemory flash(c.layout);
    // Jumps from sector to sector until the image's end is passed. With LargeSectorsFirst, 100 KiB
    // + 5 over 16 KiB sectors gives seven erases; 300 KiB there gives sixteen small ones and one
    // of 128 KiB. The position is 64 bits wide so that stepping past a sector cannot wrap.
    for (std::uint64_t at = kStart; at < kStart + c.image_length;) {
      const auto sector = flash.page_at(static_cast<std::uint32_t>(at));
      // Stops a case whose image runs off the layout before the empty result is dereferenced.
      ASSERT_TRUE(sector) << std::hex << at;
      expected_erases.push_back(sector->start);
      at = std::uint64_t{sector->start} + sector->size;
    }
    EXPECT_EQ(record.erased_pages, expected_erases);
    // The address is set once for the whole image; the device works out each block's place from
    // its number.
    EXPECT_EQ(record.address_pointers, std::vector<std::uint32_t>{kStart});
  } else {
    // Plain DFU has no address command, so the device itself has to know where the image goes.
    EXPECT_TRUE(record.address_pointers.empty());
  }

  // Data blocks: full ones, the last one shorter unless L is a multiple,
  // numbered from 2 (DfuSe) or 0, then one zero-length block.
  const std::size_t blocks = blocks_for(c.image_length, c.transfer_size);
  // The loop below indexes the record by this count, so a mismatch must end the test here.
  ASSERT_EQ(record.blocks.size(), blocks);
  // DfuSe keeps block number 0 for commands and starts data at 2; plain DFU has no commands and
  // starts at 0.
  const std::uint16_t first_block = dfuse ? 2 : 0;
  for (std::size_t i = 0; i < blocks; ++i) {
    EXPECT_EQ(record.blocks[i].number, first_block + i);
    // The address depends on the position in the image, not on the block number, so both
    // numberings must lead to the same place.
    EXPECT_EQ(record.blocks[i].address, kStart + i * c.transfer_size);
    // For 300 KiB + 123 in blocks of 2048, blocks 0 to 149 are full and block 150 holds the
    // remaining 123 bytes.
    EXPECT_EQ(record.blocks[i].length,
              std::min<std::size_t>(c.transfer_size, c.image_length - i * c.transfer_size));
  }
  EXPECT_EQ(record.ends_of_image, 1u);

  // Every block-0 command (erase, address) before the first data block.
  bool data_seen = false;
  std::size_t commands = 0;
  for (const auto& request : log.requests) {
    // Request 1 is DNLOAD; status polls and other traffic are skipped.
    if (request.setup.request_type != dfu::kClassOut || request.setup.request != 1) continue;
    // In plain DFU, number 0 is the first data block, hence the second condition. The DfuSe end
    // block must carry a nonzero number, or it would count here as a command after data.
    if (request.setup.value == 0 && dfuse) {
      EXPECT_FALSE(data_seen) << "a DfuSe command after data";
      ++commands;
    } else {
      data_seen = true;
    }
  }
  // One command for each erase and one more that sets the address.
  EXPECT_EQ(commands, dfuse ? expected_erases.size() + 1 : 0);
  EXPECT_EQ(log.usb_resets, c.expect_reset ? 1u : 0u);

  EXPECT_EQ(controller.read_flash(kStart, image.size()), image);
  EXPECT_EQ(controller.read_flash(sim::FlashLayout{}.base, kStart - sim::FlashLayout{}.base), below_before);
  EXPECT_EQ(log.claimed_interfaces, std::vector<std::uint8_t>{0});
  // Interface 0 is switched to alternate setting 0 exactly once; a repeated selection would add a
  // second pair.
  EXPECT_EQ(log.alt_settings, (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{0, 0}}));
  EXPECT_TRUE(bench.all_released());
  // Shows that the image file and whatever else the download opened were closed again.
  EXPECT_EQ(test::open_descriptors(), descriptors_before);
}

const auto kUniform = sim::FlashLayout::uniform_128k();
const auto kMixed = sim::FlashLayout::mixed_sectors();  // 04*016Kg,01*064Kg,07*128Kg
// Large sectors first: 0x08040000 starts a run of 16 KiB sectors.
const sim::FlashLayout kLargeFirst{.base = 0x08000000,
                                   .groups = {{2, 128 * KiB, 'g'}, {16, 16 * KiB, 'g'}, {4, 128 * KiB, 'g'}}};
// With neither of the other two bits the device cannot finish by itself, so the engine has to
// reset it.
constexpr std::uint8_t kDownload = dfu::kCanDownload;
constexpr std::uint8_t kTolerant = dfu::kCanDownload | dfu::kManifestationTolerant;
constexpr std::uint8_t kDetach = dfu::kCanDownload | dfu::kWillDetach;

// The row names become the test names, so each must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Shapes, FlashImage,
    testing::Values(
        DownloadCase{"Pages128KiB", kUniform, dfu::kVersionDfuSe, kDetach, 2048, 300 * KiB + 123, false},
        DownloadCase{"ExactMultipleOfTransferSize", kUniform, dfu::kVersionDfuSe, kDetach, 2048, 256 * KiB,
                     false},
        DownloadCase{"ShorterThanOneBlock", kUniform, dfu::kVersionDfuSe, kDetach, 2048, 100, false},
        // Sector sizes come from where the image lies, not from the
        // layout's first entry: 0x08040000 is in a 128 KiB sector of the
        // mixed layout, in a 16 KiB one of the large-first layout.
        DownloadCase{"MixedSectorsOneSector", kMixed, dfu::kVersionDfuSe, kDetach, 2048, 40000, false},
        DownloadCase{"MixedSectorsThreeSectors", kMixed, dfu::kVersionDfuSe, kDetach, 2048, 300 * KiB, false},
        DownloadCase{"LargeSectorsFirst", kLargeFirst, dfu::kVersionDfuSe, kDetach, 2048, 100 * KiB + 5,
                     false},
        DownloadCase{"LargeSectorsFirstIntoTheNextRun", kLargeFirst, dfu::kVersionDfuSe, kDetach, 2048,
                     300 * KiB, false},
        DownloadCase{"SmallTransferSize", kUniform, dfu::kVersionDfuSe, kDetach, 64, 5000, false},
        DownloadCase{"PlainDfu", kUniform, dfu::kVersionDfu11, kDetach, 1024, 10 * KiB + 7, false},
        // After the end of the image: a USB reset only for a device that
        // neither manifests tolerantly nor detaches by itself.
        DownloadCase{"ManifestationTolerant", kUniform, dfu::kVersionDfuSe, kTolerant, 2048, 9000, false},
        DownloadCase{"NeedsAReset", kUniform, dfu::kVersionDfuSe, kDownload, 2048, 9000, true},
        DownloadCase{"PlainDfuNeedsAReset", kUniform, dfu::kVersionDfu11, kDownload, 2048, 9000, true},
        // Manifesting at once, the device answers dfuMANIFEST-WAIT-RESET
        // straight away: it waits for its reset, which it gets.
        DownloadCase{"InstantManifestationThenReset", kUniform, dfu::kVersionDfuSe, kDownload, 2048, 9000,
                     true, sim::FunctionalPlacement::AfterLastAltSetting, std::chrono::milliseconds{0}},
        // Where the functional descriptor sits.
        DownloadCase{"DescriptorInConfiguration", kUniform, dfu::kVersionDfuSe, kDetach, 2048, 9000, false,
                     sim::FunctionalPlacement::ConfigurationExtra},
        DownloadCase{"DescriptorOnRequestOnly", kUniform, dfu::kVersionDfuSe, kDetach, 2048, 9000, false,
                     sim::FunctionalPlacement::RequestOnly}),
    [](const auto& info) { return std::string(info.param.name); });

// Cases outside the table, run against a boot loader with the emulator's default layout and DFU
// settings.
class FlashImageEdges : public testing::Test {
 protected:
  sim::Controller& add_boot_loader() {
    sim::ControllerConfig config;
    config.power_up = sim::PowerUp::BootLoader;
    return bench.add_controller(config);
  }
  // The folder is a parameter so that a test can pass the sample images or an empty path in place
  // of the fixture's own folder.
  std::expected<void, DeviceError> flash(const std::filesystem::path& resource_dir,
                                         std::string_view path = "firmware/setup.bin") {
    auto services = bench.services(resource_dir);
    return test::run_task(flash_image(services, path));
  }

  sim::TestRig bench;
  ResourceDir resources;
};

// An empty image is a success, not an error: the device is opened and released, but nothing is
// erased and no end of image is sent.
TEST_F(FlashImageEdges, EmptyImageSendsNoDfuRequest) {
  auto& controller = add_boot_loader();
  resources.write("firmware/setup.bin", {});
  EXPECT_TRUE(flash(resources.path()));
  EXPECT_EQ(controller.log().usb_opens, 1u);
  EXPECT_EQ(test::dfu_class_requests(controller.log()), 0u);
  EXPECT_TRUE(bench.all_released());
}

TEST_F(FlashImageEdges, MissingImageIsFileNotFoundAfterTheOpen) {
  auto& controller = add_boot_loader();
  const auto descriptors_before = test::open_descriptors();
  EXPECT_EQ(flash(resources.path(), "firmware/program.bin"), std::unexpected(DeviceError::FileNotFound));
  EXPECT_EQ(flash(resources.path(), "firmware"), std::unexpected(DeviceError::FileNotFound));  // a folder
  EXPECT_EQ(flash({}), std::unexpected(DeviceError::FileNotFound));  // no resource folder known
  const auto log = controller.log();
  // One open for each of the three calls: the device is opened before the image is looked for, and
  // must be given back when the image is missing.
  EXPECT_EQ(log.usb_opens, 3u);
  EXPECT_EQ(test::dfu_class_requests(log), 0u);
  EXPECT_TRUE(controller.dfu_record().erased_pages.empty());
  EXPECT_TRUE(bench.all_released());
  EXPECT_EQ(test::open_descriptors(), descriptors_before);
}

// Uses an image from the source tree instead of random bytes, since this one has to start after it
// is written.
TEST_F(FlashImageEdges, SampleImagesRunAfterTheirDownload) {
  auto& controller = add_boot_loader();
  const auto samples = std::filesystem::path(kelo::test::source_dir()) / "resources";
  ASSERT_TRUE(flash(samples, "firmware/setup.bin"));
  // Lets virtual time pass so the controller can leave its boot loader and start the new image
  // before its mode is read.
  bench.run_for(std::chrono::seconds(2));
  EXPECT_EQ(controller.mode(), sim::Mode::Setup);
  EXPECT_TRUE(bench.all_released());
}

}  // namespace
}  // namespace kelo::device
