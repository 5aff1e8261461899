// The read-back of a written image before it is ended: every byte compared
// where the boot loader can give it back, the reason written down where it
// cannot, and an image that differs never ended.
#include <gtest/gtest.h>

#include <functional>

#include "device/diagnostic_text.h"
#include "device/dfu/flash_image.h"
#include "sim/in_process/test_rig.h"
#include "tests/device/dfu/dfu_test_support.h"
#include "tests/support/recording_journal.h"
#include "tests/support/run_task.h"

namespace kelo::device {
namespace {

using test::ResourceDir;
namespace dfu = sim::dfu;

constexpr std::uint32_t kStart = 0x08040000;
constexpr std::size_t kImageLength = 40000;  // 19 full blocks of 2 KiB and one of 1088 bytes

struct ReadBackCase {
  const char* name;
  std::function<void(sim::ControllerConfig&)> configure;
  std::string told;  // in the journal's note
  unsigned uploads;  // UPLOAD requests the boot loader saw
  unsigned aborts;
};

class ReadBackTest : public testing::TestWithParam<ReadBackCase> {
 protected:
  sim::Controller& add_boot_loader(const std::function<void(sim::ControllerConfig&)>& configure) {
    sim::ControllerConfig config;
    config.power_up = sim::PowerUp::BootLoader;
    config.layout = sim::FlashLayout::uniform_128k();
    configure(config);
    return bench.add_controller(config);
  }
  std::expected<void, DeviceError> flash() {
    resources.write("firmware/setup.bin", test::image_of(kImageLength));
    DeviceServices services{bench.serial, bench.usb, bench.clock, resources.path(), journal};
    return test::run_task(flash_image(services, "firmware/setup.bin"));
  }

  sim::TestRig bench;
  ResourceDir resources;
  test::RecordingJournal journal;
};

TEST_P(ReadBackTest, WritesTheImageAndSaysWhetherItWasReadBack) {
  auto& controller = add_boot_loader(GetParam().configure);
  ASSERT_TRUE(flash());
  const auto record = controller.dfu_record();
  EXPECT_EQ(controller.read_flash(kStart, kImageLength), test::image_of(kImageLength));
  EXPECT_EQ(record.uploads, GetParam().uploads);
  EXPECT_EQ(record.aborts, GetParam().aborts);
  EXPECT_EQ(record.ends_of_image, 1u);
  ASSERT_FALSE(journal.notes.empty());
  EXPECT_NE(journal.notes.back().find(GetParam().told), std::string::npos) << journal.notes.back();
  EXPECT_TRUE(bench.all_released());
}

void plain_dfu(sim::ControllerConfig& c) {
  c.dfu.functional.dfu_version = dfu::kVersionDfu11;
  c.dfu.functional.attributes = dfu::kCanDownload | dfu::kCanUpload | dfu::kWillDetach;
  c.alt_names = {"KELO application"};
}

INSTANTIATE_TEST_SUITE_P(
    BootLoaders, ReadBackTest,
    testing::Values(
        // 20 blocks read, from the address pointer set to the start.
        ReadBackCase{"UploadAllowed", [](auto&) {}, "read back and found equal", 20, 3},
        ReadBackCase{"UploadNotAllowed",
                     [](auto& c) { c.dfu.functional.attributes = dfu::kCanDownload | dfu::kWillDetach; },
                     "not verified: the boot loader does not allow reading the flash back", 0, 0},
        // The first UPLOAD stalls (the emulator counts no refused one): the
        // error is cleared and the image ended.
        ReadBackCase{"UploadRefused", [](auto& c) { c.dfu.refuses_upload = true; },
                     "not verified: the boot loader refused to read the flash back", 0, 2},
        ReadBackCase{"PlainDfu", plain_dfu, "not verified: a plain DFU boot loader cannot be read back", 0,
                     0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadBackTest, AddressPointerIsSetToTheStartForTheReadAndForTheEnd) {
  auto& controller = add_boot_loader([](auto&) {});
  ASSERT_TRUE(flash());
  EXPECT_EQ(controller.dfu_record().address_pointers, (std::vector<std::uint32_t>{kStart, kStart, kStart}));
}

// A byte stored wrong without a DFU error: only the read-back sees it. The
// image is not ended, so the boot loader stays and can be written again.
TEST_F(ReadBackTest, ASilentWriteFaultIsAnUploadErrorAndTheImageIsNotEnded) {
  constexpr std::uint32_t kWrong = kStart + 30000;
  auto& controller = add_boot_loader([&](auto& c) { c.dfu.stores_wrong_byte_at = kWrong; });
  EXPECT_EQ(flash(), std::unexpected(DeviceError::UploadError));
  const auto expected = test::image_of(kImageLength)[kWrong - kStart];
  ASSERT_FALSE(journal.failures.empty());
  const auto& cause = journal.failures.back();
  EXPECT_NE(cause.find("0x08047530"), std::string::npos) << cause;
  EXPECT_NE(cause.find(hex_byte(static_cast<std::uint8_t>(expected ^ 0xFF))), std::string::npos) << cause;
  EXPECT_NE(cause.find("where the image has " + hex_byte(expected)), std::string::npos) << cause;
  EXPECT_EQ(controller.dfu_record().ends_of_image, 0u);
  EXPECT_EQ(controller.dfu_record().manifestations, 0u);
  EXPECT_EQ(controller.mode(), sim::Mode::BootLoader);
  EXPECT_TRUE(bench.all_released());
}

}  // namespace
}  // namespace kelo::device
