#include "cli/road/reset_road.h"

#include <gtest/gtest.h>

#include "sim/in_process/test_rig.h"
#include "sim/model/dfu_protocol.h"
#include "sim/model/firmware_image.h"
#include "sim/model/setup_scenario.h"
#include "tests/cli/recording_reporter.h"
#include "tests/support/resource_dir.h"
#include "tests/support/run_task.h"

namespace kelo::cli {
namespace {

using namespace std::chrono_literals;

// holds_program reads from here, so this has to be the address the program image is written to.
constexpr std::uint32_t kImageAddress = 0x08040000;
// Both lengths are odd, 61773 and 92237 bytes, so a download in blocks of a power of two ends with
// a partly filled block.
const std::vector<std::uint8_t> kSetupImage = sim::make_sample_image(sim::ImageKind::Setup, 60 * 1024 + 333);
const std::vector<std::uint8_t> kProgramImage =
    sim::make_sample_image(sim::ImageKind::Program, 90 * 1024 + 77);

// One controller's reset on the in-process emulator and the virtual clock.
class ResetRoadTest : public testing::Test {
 protected:
  ResetRoadTest() {
    resources.write("firmware/setup.bin", kSetupImage);
    resources.write("firmware/program.bin", kProgramImage);
  }

  static sim::ControllerConfig controller_config() {
    sim::ControllerConfig config;
    config.setup = sim::SetupScenario::standard();
    return config;
  }

  ResetOutcome reset(ControllerScope scope = ControllerScope::everything()) {
    session = std::make_unique<ControllerSession>(rig.serial, rig.usb, rig.clock, std::move(scope),
                                                  resources.path());
    return test::run_task(reset_controller(*session, reporter, ""));
  }

  // Compares exactly the length of the program image and ignores the flash behind it. It looks at
  // the controller and not at the outcome, so it also serves tests in which the reset fails.
  bool holds_program(sim::Controller& controller) {
    return controller.read_flash(kImageAddress, kProgramImage.size()) == kProgramImage;
  }

  test::ResourceDir resources;
  sim::TestRig rig;
  test::RecordingReporter reporter;
  std::unique_ptr<ControllerSession> session;
};

TEST_F(ResetRoadTest, NormalControllerGoesTheWholeRoad) {
  auto& controller = rig.add_controller(controller_config());
  const auto outcome = reset();
  EXPECT_EQ(outcome.result, ResetResult::Done) << outcome.cause;
  EXPECT_TRUE(holds_program(controller));
  // Compares the whole list, so an extra warning, a user request or a step in another order fails
  // the test. Progress is checked separately because it adds no line.
  EXPECT_EQ(reporter.lines,
            (std::vector<std::string>{"started boot-mode", "done boot-mode", "started setup-image",
                                      "done setup-image", "started status-reports",
                                      "report CryptochipInitStart", "report CryptochipInitSuccess",
                                      "report MemoryInitStart", "report MemoryInitSuccess",
                                      "done status-reports", "started program-image", "done program-image"}));
  EXPECT_DOUBLE_EQ(reporter.last_progress, 1.0);
  EXPECT_TRUE(rig.all_released());
}

TEST_F(ResetRoadTest, ControllerInItsBootLoaderIsFirstRestartedByOnePress) {
  auto config = controller_config();
  config.power_up = sim::PowerUp::BootLoader;
  auto& controller = rig.add_controller(config);
  reporter.on_line = [&](const std::string& line) {
    // The button is pressed from inside the report, while the reset waits for the person; after
    // reset has returned it would be too late.
    if (line.starts_with("user ")) controller.press_reset();
  };
  const auto outcome = reset();
  EXPECT_EQ(outcome.result, ResetResult::Done) << outcome.cause;
  EXPECT_TRUE(reporter.saw("user the controller is in its boot loader: press its reset button once"));
  EXPECT_TRUE(holds_program(controller));
  EXPECT_TRUE(rig.all_released());
}

// One left in its boot loader by an interrupted reset comes back there
// after the press: the setup image is written into it directly.
TEST_F(ResetRoadTest, StrandedControllerIsWrittenDirectlyAfterThePress) {
  auto config = controller_config();
  config.installed_firmware = std::vector<std::uint8_t>{};  // erased: the boot loader has nothing to start
  auto& controller = rig.add_controller(config);
  reporter.on_line = [&](const std::string& line) {
    if (line.starts_with("user ")) controller.press_reset();
  };
  const auto outcome = reset();
  EXPECT_EQ(outcome.result, ResetResult::Done) << outcome.cause;
  EXPECT_TRUE(reporter.saw("note the controller came back in its boot loader"));
  EXPECT_FALSE(reporter.saw("started boot-mode"));
  EXPECT_EQ(controller.log().touches, 1u);  // only before the program image
  EXPECT_TRUE(holds_program(controller));
  EXPECT_TRUE(rig.all_released());
}

TEST_F(ResetRoadTest, TouchIgnoredLeadsToTheDoublePress) {
  auto config = controller_config();
  // With the touch ignored the controller stays out of its boot loader, which makes the reset go
  // on to the boot-mode-manual step.
  config.faults.firmware_ignores_touch = true;
  auto& controller = rig.add_controller(config);
  reporter.on_line = [&](const std::string& line) {
    if (line.starts_with("user ")) controller.double_press_reset();
  };
  const auto outcome = reset();
  EXPECT_EQ(outcome.result, ResetResult::Done) << outcome.cause;
  EXPECT_TRUE(reporter.saw("started boot-mode-manual"));
  EXPECT_TRUE(reporter.saw("user the controller did not switch by itself: press its reset button twice"));
  EXPECT_TRUE(holds_program(controller));
  EXPECT_TRUE(rig.all_released());
}

TEST_F(ResetRoadTest, MemoryErrorEndsTheResetWithoutWaitingOutTheSilence) {
  using namespace sim::status_code;
  auto config = controller_config();
  // The error is the last status of the scenario. If the reset did not end on the status itself,
  // it would sit through the silence that follows.
  config.setup = sim::SetupScenario::statuses({kCryptochipInitStart, kMemoryInitStart, kMemoryInitError});
  rig.add_controller(config);
  const auto outcome = reset();
  EXPECT_EQ(outcome.result, ResetResult::Failed);
  EXPECT_EQ(outcome.step, ResetStep::StatusReports);
  EXPECT_EQ(outcome.cause, "the setup image reported MemoryInitError");
  EXPECT_LT(rig.elapsed(), 60s);  // far below the 180 s silence
  EXPECT_FALSE(reporter.saw("started program-image"));
  EXPECT_TRUE(rig.all_released());
}

TEST_F(ResetRoadTest, ControllerThatDoesNotComeBackFailsTheReset) {
  auto config = controller_config();
  config.faults.program_never_starts = true;
  auto& controller = rig.add_controller(config);
  const auto outcome = reset();
  EXPECT_EQ(outcome.result, ResetResult::Failed);
  EXPECT_EQ(outcome.step, ResetStep::ProgramImage);
  EXPECT_NE(outcome.cause.find("FirmwareInstallError"), std::string::npos);
  // The image is completely in flash although the reset failed: the failure is about the
  // controller not starting afterwards, not about the writing.
  EXPECT_TRUE(holds_program(controller));
  EXPECT_TRUE(rig.all_released());
}

TEST_F(ResetRoadTest, MissingImageFailsWithItsErrorAndCause) {
  // The fixture's constructor has already written both images, so the file has to be taken away
  // again here.
  std::filesystem::remove(resources.path() / "firmware/setup.bin");
  rig.add_controller(controller_config());
  const auto outcome = reset();
  EXPECT_EQ(outcome.result, ResetResult::Failed);
  EXPECT_EQ(outcome.step, ResetStep::SetupImage);
  EXPECT_EQ(outcome.error, device::DeviceError::FileNotFound);
  // Only the beginning is compared, which leaves the reason that follows it free to vary.
  EXPECT_TRUE(outcome.cause.starts_with("firmware/setup.bin could not be read")) << outcome.cause;
  EXPECT_TRUE(rig.all_released());
}

// An image that is not the one listed in firmware/SHA256SUMS ends the reset
// in the setup image's step with InvalidHash and the file named, before
// anything is erased.
struct RefusedImageCase {
  const char* name;
  void (*spoil)(const test::ResourceDir&);
  const char* cause;
};

void PrintTo(const RefusedImageCase& c, std::ostream* out) { *out << c.name; }

class ResetRoadRefusedImage : public ResetRoadTest, public testing::WithParamInterface<RefusedImageCase> {};

TEST_P(ResetRoadRefusedImage, FailsWithInvalidHashAndTheFile) {
  GetParam().spoil(resources);
  auto& controller = rig.add_controller(controller_config());
  const auto flash_before = controller.flash();
  const auto outcome = reset();
  EXPECT_EQ(outcome.result, ResetResult::Failed);
  EXPECT_EQ(outcome.step, ResetStep::SetupImage);
  EXPECT_EQ(outcome.error, device::DeviceError::InvalidHash);
  EXPECT_EQ(outcome.cause, GetParam().cause);
  EXPECT_TRUE(controller.dfu_record().erased_pages.empty());
  EXPECT_EQ(controller.flash(), flash_before);
  EXPECT_TRUE(rig.all_released());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResetRoadRefusedImage,
    testing::Values(RefusedImageCase{"setup_cut_short",
                                     [](const auto& folder) {
                                       folder.write_unlisted("firmware/setup.bin",
                                                             std::span(kSetupImage).first(10000));
                                     },
                                     "firmware/setup.bin: SHA-256 differs from firmware/SHA256SUMS"},
                    RefusedImageCase{"program_not_listed",
                                     [](const auto& folder) { folder.unlist("firmware/program.bin"); },
                                     "firmware/program.bin is not listed in firmware/SHA256SUMS"},
                    RefusedImageCase{"sums_missing",
                                     [](const auto& folder) { folder.remove("firmware/SHA256SUMS"); },
                                     "firmware/SHA256SUMS missing"}),
    [](const auto& info) { return std::string(info.param.name); });

// Ctrl-C in every step where it can come: the reset ends there, as
// interrupted, and gives back every port and USB handle.
class ResetRoadInterrupted : public ResetRoadTest, public testing::WithParamInterface<const char*> {};

TEST_P(ResetRoadInterrupted, StopsInThatStepAndReleasesEverything) {
  rig.add_controller(controller_config());
  const std::string when = GetParam();
  reporter.on_line = [&](const std::string& line) {
    // The hook runs only inside reset, which creates the session before it starts the task, so the
    // pointer is set by then. The comparison is for equality and not by prefix, so no other line
    // sets off the interrupt.
    if (line == when) session->stop().interrupt();
  };
  const auto outcome = reset();
  EXPECT_EQ(outcome.result, ResetResult::Interrupted);
  // A status report is not a step of its own. For "report MemoryInitStart" the reset has to name
  // the step it was in, so the expected line becomes "started status-reports"; the other
  // parameters are compared as they are.
  EXPECT_EQ("started " + std::string(step_id(outcome.step)),
            when.starts_with("report") ? "started status-reports" : when);
  EXPECT_LT(rig.elapsed(), 60s);
  EXPECT_TRUE(rig.all_released());
}

INSTANTIATE_TEST_SUITE_P(Steps, ResetRoadInterrupted,
                         testing::Values("started boot-mode", "started setup-image", "started status-reports",
                                         "report MemoryInitStart", "started program-image"));

TEST_F(ResetRoadTest, ScopeKeepsTheResetToItsOwnController) {
  auto& first = rig.add_controller(controller_config());
  auto& second = rig.add_controller(controller_config());
  // Path 1 is the place of the controller added second, as the places count from 0.
  const auto outcome = reset(ControllerScope::at(sim::Emulator::usb_port_path(1)));
  EXPECT_EQ(outcome.result, ResetResult::Done) << outcome.cause;
  EXPECT_TRUE(holds_program(second));
  EXPECT_FALSE(holds_program(first));
  // The other controller must not even have been switched to its boot loader, which its unchanged
  // flash alone would not show.
  EXPECT_EQ(first.mode(), sim::Mode::Normal);
  EXPECT_TRUE(rig.all_released());
}

}  // namespace
}  // namespace kelo::cli
