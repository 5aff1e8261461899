/*
 * Checks that install_setup and install_program compare the firmware images with the SHA256SUMS
 * list before they change the controller. The fixture writes a good resource folder, a table case
 * spoils it in one way, and the command then runs against an emulated controller. Afterwards the
 * test compares the returned error, the journal entry and the controller's state with what is
 * expected. install_setup must refuse a fault in either image, install_program only one in the
 * list or its own image.
 */
#include <gtest/gtest.h>

#include <random>

#include "device/installation.h"
#include "sim/in_process/test_rig.h"
#include "sim/model/firmware_image.h"
#include "tests/support/open_descriptors.h"
#include "tests/support/recording_events.h"
#include "tests/support/recording_journal.h"
#include "tests/support/resource_dir.h"
#include "tests/support/run_task.h"
#include "tests/support/status_reports.h"

namespace kelo {
namespace {

using device::DeviceError;
using test::kStandardReports;
using test::operator+;
using test::Statuses;
using Outcome = std::expected<void, DeviceError>;

// The shipped setup image's length, so that "cut short" is the cut of a
// real image.
const std::vector<std::uint8_t> kCheckedSetup = sim::make_sample_image(sim::ImageKind::Setup, 185097);
const std::vector<std::uint8_t> kCheckedProgram =
    sim::make_sample_image(sim::ImageKind::Program, 100 * 1024 + 9);

// These paths are relative to the resource folder. The expected journal messages repeat them as
// text, so a changed path needs changed messages too.
constexpr const char* kSetupPath = "firmware/setup.bin";
constexpr const char* kProgramPath = "firmware/program.bin";
constexpr const char* kSumsPath = "firmware/SHA256SUMS";

// Uses the bare file name, without the folder. Image and name are separate arguments, so a case
// can pair a name with another image's digest.
std::string listed_line(std::span<const std::uint8_t> image, std::string_view name) {
  return test::ResourceDir::sha256_hex(image) + "  " + std::string(name) + "\n";
}
// The list as the build writes it.
std::string built_sums() {
  return listed_line(kCheckedProgram, "program.bin") + listed_line(kCheckedSetup, "setup.bin");
}

// Works on its own copy, so the shared images stay intact. The exclusive or inverts the lowest bit
// (0x00 becomes 0x01) and keeps the length; an index past the end throws from at().
std::vector<std::uint8_t> flipped_at(std::vector<std::uint8_t> image, std::size_t at) {
  image.at(at) ^= 0x01;
  return image;
}

// The fixed seed gives the same bytes in each run, so a failure can be repeated.
std::vector<std::uint8_t> random_image(std::size_t length) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> bytes(length);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// What was done to the resource folder, and how the command must end.
struct SpoiledFolder {
  // Ends up in the test's name, so it may hold only letters, digits and underscores and must be
  // unique within a table.
  const char* name;
  // A plain function pointer: the lambdas below convert to it only because they capture nothing
  // and use constants of this namespace instead.
  void (*spoil)(const test::ResourceDir&);
  DeviceError error;
  std::string cause;  // the failure told to the journal
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would dump the struct's raw bytes.
void PrintTo(const SpoiledFolder& c, std::ostream* out) { *out << c.name; }

// Initialised before main in the order written, so these strings must stay above the cases that
// copy or extend them.
const std::string kSetupDiffers = "firmware/setup.bin: SHA-256 differs from firmware/SHA256SUMS";
const std::string kProgramDiffers = "firmware/program.bin: SHA-256 differs from firmware/SHA256SUMS";
const std::string kNotASumsLine = R"(is not "<64 hex digits>  <name>")";

// A missing list counts as InvalidHash; FileNotFound is expected only where an image is missing.
const SpoiledFolder kSumsMissing{"sums_missing", [](const auto& folder) { folder.remove(kSumsPath); },
                                 DeviceError::InvalidHash, "firmware/SHA256SUMS missing"};
const SpoiledFolder kSumsAFolder{"sums_a_folder",
                                 [](const auto& folder) {
                                   // The file has to go first, as a directory cannot take a name
                                   // already in use.
                                   folder.remove(kSumsPath);
                                   std::filesystem::create_directory(folder.path() / kSumsPath);
                                 },
                                 DeviceError::InvalidHash, "firmware/SHA256SUMS could not be read"};
// The filler is 71680 bytes, beyond the limit of 65536. It follows two good lines and starts with
// '#', which marks a comment line, so size alone is the reason for the refusal.
const SpoiledFolder kSumsTooLarge{
    "sums_too_large",
    [](const auto& folder) { folder.write_text(kSumsPath, built_sums() + std::string(70 * 1024, '#')); },
    DeviceError::InvalidHash, "firmware/SHA256SUMS is larger than 64 KiB"};
const SpoiledFolder kWordsInSums{
    "words_in_sums", [](const auto& folder) { folder.write_text(kSumsPath, built_sums() + "hello\n"); },
    DeviceError::InvalidHash, "firmware/SHA256SUMS line 3 " + kNotASumsLine};
const SpoiledFolder kProgramDigitShort{
    "program_digest_a_digit_short",
    [](const auto& folder) {
      folder.write_text(kSumsPath, listed_line(kCheckedSetup, "setup.bin") +
                                       listed_line(kCheckedProgram, "program.bin").substr(1));
    },
    DeviceError::InvalidHash, "firmware/SHA256SUMS line 2 " + kNotASumsLine};
const SpoiledFolder kProgramListedTwice{
    "program_listed_twice",
    [](const auto& folder) {
      // The repeated entry is well formed but carries the setup image's digest, so the two
      // program.bin lines contradict each other.
      folder.write_text(kSumsPath, built_sums() + listed_line(kCheckedSetup, "program.bin"));
    },
    DeviceError::InvalidHash, "firmware/SHA256SUMS line 3 lists program.bin twice"};
const SpoiledFolder kProgramNotListed{
    "program_not_listed", [](const auto& folder) { folder.unlist(kProgramPath); }, DeviceError::InvalidHash,
    "firmware/program.bin is not listed in firmware/SHA256SUMS"};
// write_unlisted leaves the list as it was, so the file no longer matches the digest recorded for
// it.
const SpoiledFolder kProgramFlipped{
    "program_one_byte_flipped",
    [](const auto& folder) { folder.write_unlisted(kProgramPath, flipped_at(kCheckedProgram, 0)); },
    DeviceError::InvalidHash, kProgramDiffers};
const SpoiledFolder kProgramCutShort{
    "program_cut_short",
    [](const auto& folder) {
      // Keeps 102408 of 102409 bytes, the smallest possible cut.
      folder.write_unlisted(kProgramPath, std::span(kCheckedProgram).first(kCheckedProgram.size() - 1));
    },
    DeviceError::InvalidHash, kProgramDiffers};
const SpoiledFolder kProgramMissing{
    "program_missing", [](const auto& folder) { folder.remove(kProgramPath); }, DeviceError::FileNotFound,
    "image firmware/program.bin could not be opened"};

// Starts each test from a folder whose images match their list. Members are initialised in the
// order declared, and services is built from the folder, the bench and the journal, so it must
// stay below them.
class ImageCheckTest : public testing::Test {
 protected:
  ImageCheckTest() {
    resources.write(kSetupPath, kCheckedSetup);
    resources.write(kProgramPath, kCheckedProgram);
  }

  // Nothing on the controller changed: no touch, no USB request (so no
  // erase), the same flash.
  void expect_untouched(sim::Controller& controller, const std::vector<std::uint8_t>& flash_before) {
    const auto log = controller.log();
    EXPECT_EQ(log.touches, 0u);
    EXPECT_TRUE(log.requests.empty());
    EXPECT_TRUE(controller.dfu_record().erased_pages.empty());
    EXPECT_EQ(controller.dfu_record().mass_erases, 0u);
    EXPECT_EQ(controller.flash(), flash_before);
  }

  test::ResourceDir resources;
  sim::TestRig bench;
  test::RecordingJournal journal;
  device::DeviceServices services{bench.serial, bench.usb, bench.clock, resources.path(), journal};
  test::RecordingEvents events{bench.clock};
};

// --- install_setup: both images, before the controller is touched ---

class SetupImageCheck : public ImageCheckTest,
                        public testing::WithParamInterface<std::tuple<SpoiledFolder, sim::PowerUp>> {};

// Spoils the folder first, then records mode and flash as the baseline. The refusal must leave
// both unchanged, emit no event and add exactly one journal entry.
TEST_P(SetupImageCheck, RefusesBeforeAnythingChanges) {
  const auto& [spoiled, power_up] = GetParam();
  spoiled.spoil(resources);
  sim::ControllerConfig config;
  config.power_up = power_up;  // in its boot loader, the next step would be the erase
  auto& controller = bench.add_controller(config);
  const auto mode_before = controller.mode();
  const auto flash_before = controller.flash();
  // Counted after the folder and the controller are set up, so that only a descriptor left open by
  // the command makes a difference.
  const std::size_t descriptors = test::open_descriptors();

  EXPECT_EQ(test::run_task(device::install_setup(services, events)), std::unexpected(spoiled.error));

  EXPECT_EQ(journal.failures, std::vector<std::string>{spoiled.cause});
  expect_untouched(controller, flash_before);
  EXPECT_EQ(controller.mode(), mode_before);
  EXPECT_TRUE(events.events.empty());
  EXPECT_EQ(test::open_descriptors(), descriptors);
  EXPECT_TRUE(bench.all_released());
}

// Combine pairs 17 folders with 2 power-up modes, which gives 34 tests with names such as
// sums_missing_normal and sums_missing_in_boot_loader. Program faults are here too, because
// install_setup refuses them before it writes its own image.
INSTANTIATE_TEST_SUITE_P(
    Table, SetupImageCheck,
    testing::Combine(
        testing::Values(
            kSumsMissing, kSumsAFolder, kSumsTooLarge, kWordsInSums, kProgramDigitShort, kProgramListedTwice,
            kProgramNotListed, kProgramFlipped, kProgramMissing,
            SpoiledFolder{"setup_not_listed", [](const auto& folder) { folder.unlist(kSetupPath); },
                          DeviceError::InvalidHash,
                          "firmware/setup.bin is not listed in firmware/SHA256SUMS"},
            SpoiledFolder{"setup_cut_to_100000_bytes",
                          [](const auto& folder) {
                            folder.write_unlisted(kSetupPath, std::span(kCheckedSetup).first(100000));
                          },
                          DeviceError::InvalidHash, kSetupDiffers},
            SpoiledFolder{"setup_empty", [](const auto& folder) { folder.write_unlisted(kSetupPath, {}); },
                          DeviceError::InvalidHash, kSetupDiffers},
            SpoiledFolder{"setup_random",
                          [](const auto& folder) {
                            // As long as the real image, so comparing sizes could not catch it.
                            folder.write_unlisted(kSetupPath, random_image(kCheckedSetup.size()));
                          },
                          DeviceError::InvalidHash, kSetupDiffers},
            SpoiledFolder{"setup_one_byte_flipped",
                          [](const auto& folder) {
                            // Index 92548 is the exact middle of 185097 bytes, with 92548 bytes on
                            // either side.
                            folder.write_unlisted(kSetupPath, flipped_at(kCheckedSetup, 92548));
                          },
                          DeviceError::InvalidHash, kSetupDiffers},
            SpoiledFolder{"setup_listed_with_the_program_digest",
                          [](const auto& folder) {
                            // Both digests belong to a file in the folder, but setup.bin carries
                            // the program's. A digest must match under its own name, not just
                            // occur somewhere in the list.
                            folder.write_text(kSumsPath, listed_line(kCheckedProgram, "program.bin") +
                                                             listed_line(kCheckedProgram, "setup.bin"));
                          },
                          DeviceError::InvalidHash, kSetupDiffers},
            SpoiledFolder{"setup_missing", [](const auto& folder) { folder.remove(kSetupPath); },
                          DeviceError::FileNotFound, "image firmware/setup.bin could not be opened"},
            // A missing image is told as such, whatever the list says.
            SpoiledFolder{"setup_and_sums_missing",
                          [](const auto& folder) {
                            // With only the list gone the error is InvalidHash, as in
                            // kSumsMissing. With both gone FileNotFound is expected, so the
                            // missing image takes precedence.
                            folder.remove(kSetupPath);
                            folder.remove(kSumsPath);
                          },
                          DeviceError::FileNotFound, "image firmware/setup.bin could not be opened"}),
        testing::Values(sim::PowerUp::FromFlash, sim::PowerUp::BootLoader)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == sim::PowerUp::BootLoader ? "_in_boot_loader" : "_normal");
    });

// What sha256sum writes in binary mode and on Windows is as good as the
// build's own list.
TEST_F(ImageCheckTest, SetupTakesAListInBinaryModeWithWindowsLineEnds) {
  // The asterisk and the carriage return must not become part of the name. The comment line and
  // the reversed order of the two entries must not matter either.
  resources.write_text(kSumsPath, test::ResourceDir::sha256_hex(kCheckedSetup) +
                                      " *setup.bin\r\n# made by hand\r\n" +
                                      test::ResourceDir::sha256_hex(kCheckedProgram) + " *program.bin\r\n");
  auto& controller = bench.add_controller();
  ASSERT_TRUE(test::run_task(device::install_setup(services, events)));
  EXPECT_EQ(controller.read_flash(0x08040000, kCheckedSetup.size()), kCheckedSetup);
  EXPECT_TRUE(journal.failures.empty());
}

// --- install_program: the program image again, before the touch ---

class ProgramImageCheck : public ImageCheckTest, public testing::WithParamInterface<SpoiledFolder> {};

// The controller already runs the setup image, whose reports install_program follows first. The
// refusal therefore comes after FirmwareInstallStart has been emitted, but still before the touch.
TEST_P(ProgramImageCheck, RefusesBeforeTheTouch) {
  GetParam().spoil(resources);
  sim::ControllerConfig config;
  config.installed_firmware = kCheckedSetup;
  config.setup = sim::SetupScenario::standard();
  auto& controller = bench.add_controller(config);
  const auto flash_before = controller.flash();
  const std::size_t descriptors = test::open_descriptors();

  EXPECT_EQ(test::run_task(device::install_program(services, events)), std::unexpected(GetParam().error));

  EXPECT_EQ(journal.failures, std::vector<std::string>{GetParam().cause});
  EXPECT_EQ(events.statuses(), kStandardReports + Statuses{"FirmwareInstallStart"});
  expect_untouched(controller, flash_before);
  EXPECT_EQ(controller.mode(), sim::Mode::Setup);  // the setup image still runs
  EXPECT_EQ(test::open_descriptors(), descriptors);
  EXPECT_TRUE(bench.all_released());
}

INSTANTIATE_TEST_SUITE_P(Table, ProgramImageCheck,
                         testing::Values(kSumsMissing, kSumsAFolder, kSumsTooLarge, kWordsInSums,
                                         kProgramDigitShort, kProgramListedTwice, kProgramNotListed,
                                         kProgramFlipped, kProgramCutShort, kProgramMissing),
                         [](const auto& info) { return std::string(info.param.name); });

// The setup image is install_setup's concern: once it runs, only the
// program image is checked.
TEST_F(ImageCheckTest, ProgramDoesNotLookAtTheSetupImage) {
  // The list keeps the digest of the full image, so install_setup would refuse this folder, as its
  // setup_empty case shows.
  resources.write_unlisted(kSetupPath, {});
  sim::ControllerConfig config;
  config.installed_firmware = kCheckedSetup;
  config.setup = sim::SetupScenario::standard();
  auto& controller = bench.add_controller(config);
  ASSERT_TRUE(test::run_task(device::install_program(services, events)));
  EXPECT_EQ(controller.read_flash(0x08040000, kCheckedProgram.size()), kCheckedProgram);
}

// An image changed between the two commands is caught by the second.
TEST_F(ImageCheckTest, ProgramChangedAfterTheSetupImageIsRefused) {
  auto& controller = bench.add_controller();
  ASSERT_TRUE(test::run_task(device::install_setup(services, events)));
  // install_setup has accepted both images by now, so only a fresh check in install_program can
  // notice the flipped last byte, index 102408.
  resources.write_unlisted(kProgramPath, flipped_at(kCheckedProgram, kCheckedProgram.size() - 1));
  // install_setup has already touched the controller, so the later count is compared with this
  // value and not with zero.
  const auto touches_before = controller.log().touches;

  EXPECT_EQ(test::run_task(device::install_program(services, events)),
            std::unexpected(DeviceError::InvalidHash));
  EXPECT_EQ(journal.failures, std::vector<std::string>{kProgramDiffers});
  EXPECT_EQ(controller.log().touches, touches_before);
  EXPECT_EQ(controller.installed_image(), sim::ImageKind::Setup);
  EXPECT_TRUE(bench.all_released());
}

}  // namespace
}  // namespace kelo
