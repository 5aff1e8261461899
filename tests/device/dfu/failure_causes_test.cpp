// What flash_image tells its journal when a download fails: the DFU status
// by its standard name, the address or request it was at, and the image;
// and, when it succeeds, what it wrote.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "device/dfu/flash_image.h"
#include "sim/in_process/test_rig.h"
#include "tests/device/dfu/dfu_test_support.h"
#include "tests/support/recording_journal.h"
#include "tests/support/run_task.h"

namespace kelo::device {
namespace {

using test::ResourceDir;
namespace dfu = sim::dfu;

// One way to make the boot loader fail, the error the caller then gets, and the pieces of text the
// journal must hold.
struct CauseCase {
  const char* name;
  std::function<void(sim::ControllerConfig&)> configure;
  DeviceError error;
  // Matched as substrings in no particular order, so the wording between them may change without
  // breaking the case.
  std::vector<std::string> cause_names;  // each must appear in the last failure
};

class FailureCause : public testing::TestWithParam<CauseCase> {};

TEST_P(FailureCause, NamesWhatTheDeviceSaidAndWhere) {
  sim::TestRig bench;
  ResourceDir resources;
  sim::ControllerConfig config;
  config.power_up = sim::PowerUp::BootLoader;
  config.layout = sim::FlashLayout::uniform_128k();
  // Runs after the defaults are set and before the controller is built, so a case can replace any
  // of them, even the power-up mode.
  GetParam().configure(config);
  bench.add_controller(config);
  // 160 KiB from 0x08040000 reaches into a second 128 KiB page, which begins at 0x08060000. The
  // size also fixes the allowance of 460 s that one case looks for.
  resources.write("firmware/setup.bin", test::image_of(160 * 1024));
  test::RecordingJournal journal;
  DeviceServices services{bench.serial, bench.usb, bench.clock, resources.path(), journal};

  EXPECT_EQ(test::run_task(flash_image(services, "firmware/setup.bin")), std::unexpected(GetParam().error));
  // Must be an ASSERT: back() on an empty vector is undefined.
  ASSERT_FALSE(journal.failures.empty());
  for (const auto& name : GetParam().cause_names) {
    EXPECT_NE(journal.failures.back().find(name), std::string::npos)
        << "'" << name << "' missing from: " << journal.failures.back();
  }
  EXPECT_TRUE(journal.notes.empty()) << "a failed download wrote nothing";
}

// The layout claims 256 KiB pages over real 128 KiB ones: the second real
// page is never erased and still holds the old firmware when its bytes come.
void claims_large_pages(sim::ControllerConfig& c) {
  // By this layout the 160 KiB image lies in one page, so one erase is sent, and it clears only
  // the real page up to 0x0805FFFF. The first block that fails is therefore the one at 0x08060000,
  // the address the case expects.
  c.alt_names = {"@Internal Flash  /0x08000000/08*256Kg"};
  // 256 KiB covers both real pages. The fill is 0x00 because programming flash can only clear
  // bits: new data cannot be written over old zeros without an erase.
  c.installed_firmware = std::vector<std::uint8_t>(256 * 1024, 0x00);
}

// Failures met while finding the boot loader or reading its descriptors give UsbError, those of
// the download itself UploadError. SlowBlocks checks only the prefix 0x0804: at 59 s a block, 460
// s run out within the first eight blocks, well inside the first 64 KiB.
INSTANTIATE_TEST_SUITE_P(
    Causes, FailureCause,
    testing::Values(
        CauseCase{"ErrWriteMidDownload",
                  claims_large_pages,
                  DeviceError::UploadError,
                  {"errWRITE", "dfuERROR", "writing 0x08060000", "(firmware/setup.bin)"}},
        CauseCase{"StalledErase",
                  [](auto& c) {
                    // The value 0 selects block number 0, which carries DfuSe commands and no
                    // data. Erases go out before the address command, so the request that stalls
                    // is the erase of 0x08040000.
                    c.faults.stalls.push_back(
                        {dfu::kClassOut, std::to_underlying(dfu::Request::Dnload), std::uint16_t{0}, 1, 1});
                  },
                  DeviceError::UploadError,
                  {"Erase request failed", "erasing 0x08040000", "(firmware/setup.bin)"}},
        CauseCase{"LeftOverDownload",
                  [](auto& c) { c.dfu.start_state = dfu::State::DnloadIdle; },
                  DeviceError::UploadError,
                  {"dfuDNLOAD-IDLE", "not dfuIDLE", "before the download"}},
        CauseCase{"StuckBusy",
                  [](auto& c) { c.dfu.busy_forever = true; },
                  DeviceError::UploadError,
                  {"still busy after 60.0 s", "erasing 0x08040000"}},
        // 160 KiB: 300 s and 160 s.
        CauseCase{"SlowBlocks",
                  [](auto& c) { c.dfu.write_time = std::chrono::seconds{59}; },
                  DeviceError::UploadError,
                  {"longer than its allowance of 460.0 s", "writing 0x0804", "(firmware/setup.bin)"}},
        CauseCase{"NoFunctionalDescriptor",
                  [](auto& c) { c.functional_placement = sim::FunctionalPlacement::Missing; },
                  DeviceError::UsbError,
                  {"after 30 attempts", "DFU functional descriptor request failed", "(firmware/setup.bin)"}},
        CauseCase{"UnreadableLayout",
                  [](auto& c) { c.alt_names = {"@Internal Flash  /0x08000000"}; },
                  DeviceError::UsbError,
                  {"layout string invalid"}},
        CauseCase{"NoBootLoader",
                  [](auto& c) { c.power_up = sim::PowerUp::FromFlash; },
                  DeviceError::UsbError,
                  {"no boot loader (2341:0364) on the bus"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The boot loader is present and healthy here, so the missing file is the only thing that can
// fail.
TEST(FailureCause, MissingImageIsNamed) {
  sim::TestRig bench;
  ResourceDir resources;
  sim::ControllerConfig config;
  config.power_up = sim::PowerUp::BootLoader;
  bench.add_controller(config);
  test::RecordingJournal journal;
  DeviceServices services{bench.serial, bench.usb, bench.clock, resources.path(), journal};
  EXPECT_EQ(test::run_task(flash_image(services, "firmware/program.bin")),
            std::unexpected(DeviceError::FileNotFound));
  // Comparing the whole vector also proves that the failure is journalled once, not again by an
  // outer step.
  EXPECT_EQ(journal.failures, std::vector<std::string>{"image firmware/program.bin could not be opened"});
}

TEST(WrittenImage, IsNotedWithSizeAndErases) {
  sim::TestRig bench;
  ResourceDir resources;
  sim::ControllerConfig config;
  config.power_up = sim::PowerUp::BootLoader;
  config.layout = sim::FlashLayout::uniform_128k();
  bench.add_controller(config);
  // Two full pages and 44 KiB of a third; a page touched only in part is erased too.
  resources.write("firmware/setup.bin", test::image_of(300 * 1024));
  test::RecordingJournal journal;
  DeviceServices services{bench.serial, bench.usb, bench.clock, resources.path(), journal};
  ASSERT_TRUE(test::run_task(flash_image(services, "firmware/setup.bin")));
  // Guards the access to notes[0]. Only the start of the note is compared, so what follows the
  // erase count is left open.
  ASSERT_EQ(journal.notes.size(), 1u);
  // 300 KiB over 128 KiB pages: three erases.
  EXPECT_TRUE(journal.notes[0].starts_with("image firmware/setup.bin written: 307200 bytes, 3 erases, "))
      << journal.notes[0];
  EXPECT_TRUE(journal.failures.empty());
}

}  // namespace
}  // namespace kelo::device
