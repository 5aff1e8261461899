/*
 * Runs install_setup and install_program against an emulated controller and checks their results,
 * the emitted statuses, the flash and the timing on the bench's clock. install_setup brings the
 * controller into its boot loader by a touch, unless it is there already, and writes the setup
 * image. install_program follows that image's reports up to MemoryInitSuccess, then touches the
 * controller, writes the program image and looks for the controller to come back. Tests of the
 * second command usually start from a controller that already runs the setup image, so that they
 * need not run the first.
 */
#include <gtest/gtest.h>

#include "device/installation.h"
#include "tests/support/recording_events.h"
#include "tests/support/resource_dir.h"
#include "tests/support/run_task.h"
#include "tests/support/status_reports.h"
#include "sim/in_process/test_rig.h"
#include "sim/model/firmware_image.h"

namespace kelo {
namespace {

using device::DeviceError;
using namespace std::chrono_literals;
using Result = std::expected<void, DeviceError>;
using test::kProgramWritten;
using test::kStandardReports;
using test::operator+;
using test::Statuses;

// Both images are read back from this one address, so the program image replaces the setup image.
constexpr std::uint32_t kImageAddress = 0x08040000;

// Sizes that are no multiple of the transfer size, as real images.
const std::vector<std::uint8_t> kSetupImage = sim::make_sample_image(sim::ImageKind::Setup, 180 * 1024 + 333);
// At 430157 bytes it is longer than the setup image's 184653, so a complete write covers all that
// the setup image occupied.
const std::vector<std::uint8_t> kProgramImage =
    sim::make_sample_image(sim::ImageKind::Program, 420 * 1024 + 77);

// Holds the resource folder with both images, the bench and the event recorder. services and
// events are built from members declared above them, so the order of declaration matters.
class InstallationTest : public testing::Test {
 protected:
  InstallationTest() {
    resources.write("firmware/setup.bin", kSetupImage);
    resources.write("firmware/program.bin", kProgramImage);
  }

  // A controller that already runs the setup image, as after install_setup.
  static sim::ControllerConfig running_setup(sim::SetupScenario scenario = sim::SetupScenario::standard()) {
    // Returned by value, so a test can still change faults, restart time or identity before it
    // hands the configuration to add_controller.
    sim::ControllerConfig config;
    config.installed_firmware = kSetupImage;
    config.setup = std::move(scenario);
    return config;
  }

  // Both wrappers return only when the command has ended, so a test can read log and clock
  // straight afterwards. Anything that must happen midway has to go through events.on_emit.
  Result install_setup() { return test::run_task(device::install_setup(services, events)); }
  Result install_program() { return test::run_task(device::install_program(services, events)); }

  std::vector<std::uint8_t> image_in_flash(sim::Controller& controller, std::size_t length) {
    return controller.read_flash(kImageAddress, length);
  }
  // Time since the controller saw its last USB request.
  std::chrono::nanoseconds since_last_usb_request(sim::Controller& controller) {
    // Needs at least one logged request: back() on an empty vector is undefined, so call this only
    // after a command that used USB.
    return bench.clock.now() - controller.log().requests.back().at;
  }

  test::ResourceDir resources;
  sim::TestRig bench;
  device::DeviceServices services = bench.services(resources.path());
  test::RecordingEvents events{bench.clock};
};

// --- install_setup ---

TEST_F(InstallationTest, SetupTouchesANormalControllerAndWritesTheSetupImage) {
  auto& controller = bench.add_controller();
  ASSERT_TRUE(install_setup());
  EXPECT_EQ(controller.log().touches, 1u);
  EXPECT_EQ(image_in_flash(controller, kSetupImage.size()), kSetupImage);
  // The command does not return right after the last request: at least 2 s pass, and by then the
  // setup image runs.
  EXPECT_GE(since_last_usb_request(controller), 2s);
  EXPECT_EQ(controller.mode(), sim::Mode::Setup);
  EXPECT_TRUE(events.statuses().empty());  // only the write's progress is reported
  EXPECT_TRUE(bench.all_released());
}

TEST_F(InstallationTest, SetupSkipsTheTouchForAControllerInItsBootLoader) {
  sim::ControllerConfig config;
  config.power_up = sim::PowerUp::BootLoader;
  auto& controller = bench.add_controller(config);
  ASSERT_TRUE(install_setup());
  EXPECT_EQ(controller.log().touches, 0u);
  // Without a touch there is no reason to open the serial port, so even a single open would be a
  // fault.
  EXPECT_TRUE(controller.log().serial_opens.empty());
  EXPECT_EQ(image_in_flash(controller, kSetupImage.size()), kSetupImage);
  EXPECT_TRUE(bench.all_released());
}

TEST_F(InstallationTest, SetupWithoutAControllerIsNotFound) {
  // Two ports that belong to other devices: their presence must not be mistaken for a controller,
  // so the result is the same as with no port.
  bench.emulator.add_other_port({"/dev/ttyS0", false});
  bench.emulator.add_other_port({"/dev/ttyUSB0", true, 0x0403, 0x6001, "FT1"});
  EXPECT_EQ(install_setup(), std::unexpected(DeviceError::NotFound));
  EXPECT_TRUE(bench.all_released());
}

// One way for the touch to go wrong. The initialisers in the table name a single fault, and the
// others keep their defaults.
struct TouchFailure {
  const char* name;
  sim::Faults faults;
};

// Failures name the case, not its bytes.
void PrintTo(const TouchFailure& c, std::ostream* out) { *out << c.name; }

class SetupTouchFailureTest : public InstallationTest, public testing::WithParamInterface<TouchFailure> {};

// Whatever went wrong with the touch, the page hears BootModeFail.
TEST_P(SetupTouchFailureTest, IsBootModeFail) {
  sim::ControllerConfig config;
  config.faults = GetParam().faults;
  auto& controller = bench.add_controller(config);
  EXPECT_EQ(install_setup(), std::unexpected(DeviceError::BootModeFail));
  // A failed touch must end the command before the write, so the setup image may not turn up in
  // flash.
  EXPECT_NE(controller.installed_image(), sim::ImageKind::Setup);
  EXPECT_TRUE(bench.all_released());
}

INSTANTIATE_TEST_SUITE_P(Faults, SetupTouchFailureTest,
                         testing::Values(TouchFailure{"port_held", {.port_held = true}},
                                         TouchFailure{"settings_refused", {.refuses_line_settings = true}},
                                         TouchFailure{"touch_ignored", {.ignores_touch = true}},
                                         TouchFailure{"boot_loader_never_appears",
                                                      {.boot_mode_never_appears = true}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A failure outside the touch, together with the error install_setup must return for it.
struct FlashFailure {
  const char* name;
  bool image_missing;
  sim::Faults faults;
  DeviceError error;
};

// Failures name the case, not its bytes.
void PrintTo(const FlashFailure& c, std::ostream* out) { *out << c.name; }

class SetupFlashFailureTest : public InstallationTest, public testing::WithParamInterface<FlashFailure> {};

TEST_P(SetupFlashFailureTest, IsPassedOnUnchanged) {
  if (GetParam().image_missing) resources.remove("firmware/setup.bin");
  sim::ControllerConfig config;
  // Starting in the boot loader skips the touch. A failure of the touch would be turned into
  // BootModeFail and hide the error that this test expects to come through unchanged.
  config.power_up = sim::PowerUp::BootLoader;
  config.faults = GetParam().faults;
  bench.add_controller(config);
  EXPECT_EQ(install_setup(), std::unexpected(GetParam().error));
  EXPECT_TRUE(bench.all_released());
}

// The three cases fail at different points: the image cannot be opened, the boot loader offers no
// language, or the controller leaves the bus at the third data block.
INSTANTIATE_TEST_SUITE_P(Faults, SetupFlashFailureTest,
                         testing::Values(FlashFailure{"image_missing", true, {}, DeviceError::FileNotFound},
                                         FlashFailure{"no_usable_boot_loader",
                                                      false,
                                                      {.boot_languages = std::vector<std::uint16_t>{}},
                                                      DeviceError::UsbError},
                                         FlashFailure{
                                             "gone_mid_download",
                                             false,
                                             {.vanish = {{.phase = sim::Phase::DataBlock, .occurrence = 3}}},
                                             DeviceError::UploadError}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- install_program ---

TEST_F(InstallationTest, ProgramFollowsTheSetupImageThenWritesTheProgram) {
  // Follows one complete run through the log: the port is opened once to watch the reports and
  // again for the touch, then the image is written and the controller restarts in normal mode.
  auto& controller = bench.add_controller(running_setup());
  ASSERT_TRUE(install_program());

  EXPECT_EQ(events.statuses(), (kStandardReports + kProgramWritten));
  const auto log = controller.log();
  // Guards the indexes 0 and 1 below: an ASSERT ends the test here, where an EXPECT would go on
  // and read past the end.
  ASSERT_GE(log.serial_opens.size(), 2u);
  EXPECT_EQ(log.serial_opens[0].baud_rate, 9600u);
  EXPECT_FALSE(log.serial_opens[0].dtr);
  EXPECT_FALSE(log.serial_opens[0].rts);
  EXPECT_EQ(log.serial_opens[0].timeout, 500ms);
  ASSERT_FALSE(log.dtr_changes.empty());
  // The port is opened with DTR low, and the first change recorded afterwards raises it.
  EXPECT_TRUE(log.dtr_changes.front().level);
  // These two bytes are all the controller receives over serial during the whole command; the
  // reports themselves are not answered.
  EXPECT_EQ(log.received, (std::vector<std::uint8_t>{0xFF, 0x55}));
  // The second open is the touch: opening the port at 1200 baud asks the controller to enter its
  // boot loader.
  EXPECT_EQ(log.serial_opens[1].baud_rate, 1200u);
  EXPECT_EQ(log.touches, 1u);

  EXPECT_EQ(image_in_flash(controller, kProgramImage.size()), kProgramImage);
  EXPECT_EQ(controller.mode(), sim::Mode::Normal);
  // Without two events the index size() - 2 below would wrap round to a huge unsigned number.
  ASSERT_GE(events.events.size(), 2u);
  // Told at the first look that sees it back in normal mode (it manifests
  // for 150 ms and restarts in 500 ms), not after a fixed pause.
  EXPECT_EQ(events.events[events.events.size() - 2].at - log.requests.back().at, 650ms);
  EXPECT_TRUE(bench.all_released());
}

TEST_F(InstallationTest, WholeResetFromANormalController) {
  auto& controller = bench.add_controller();
  ASSERT_TRUE(install_setup());
  ASSERT_TRUE(install_program());
  EXPECT_EQ(events.statuses(), (kStandardReports + kProgramWritten));
  EXPECT_EQ(controller.installed_image(), sim::ImageKind::Program);
  // One touch for each command: the first takes the controller out of normal mode, the second out
  // of the setup image.
  EXPECT_EQ(controller.log().touches, 2u);
  EXPECT_TRUE(bench.all_released());
}

TEST_F(InstallationTest, ErrorReportsAreEmittedAndTheWatchGoesOn) {
  namespace code = sim::status_code;
  // Seven reports, none of which ends the watch before the last. 0x05 has no name and is emitted
  // as Unknown, and the setup image's own InitComplete does not count as the end; only
  // MemoryInitSuccess starts the program's installation.
  bench.add_controller(running_setup(sim::SetupScenario::statuses(
      {code::kError, code::kCryptochipInitError, code::kMemoryInitError, 0x05, code::kFirmwareInstallError,
       code::kInitComplete, code::kMemoryInitSuccess})));
  ASSERT_TRUE(install_program());
  EXPECT_EQ(events.statuses(), (Statuses{"Error", "CryptochipInitError", "MemoryInitError", "Unknown",
                                         "FirmwareInstallError", "InitComplete", "MemoryInitSuccess",
                                         "FirmwareInstallStart", "FirmwareInstallSuccess", "InitComplete"}));
  EXPECT_TRUE(bench.all_released());
}

TEST_F(InstallationTest, MemoryInitErrorThenSilenceTimesOutAfter180s) {
  // 0x22 is the code that is emitted as MemoryInitError. It does not end the command by itself;
  // the silence after it does.
  auto& controller = bench.add_controller(running_setup(sim::SetupScenario::statuses({0x22})));
  EXPECT_EQ(install_program(), std::unexpected(DeviceError::Timeout));
  ASSERT_EQ(events.statuses(), Statuses{"MemoryInitError"});
  // Measured from the only event, because a report starts the window anew. The two bounds allow
  // the command up to one second beyond 180 s.
  const auto silence = bench.clock.now() - events.events.front().at;
  EXPECT_GT(silence, 180s);
  EXPECT_LE(silence, 181s);
  EXPECT_EQ(controller.log().touches, 0u);
  EXPECT_TRUE(bench.all_released());
}

// A frame whose bytes trickle in, one every 499 ms (each within the byte
// time-out of the one before), ends at the window all the same: one that
// announces 64 KiB would otherwise hold the watch for 9 hours.
TEST_F(InstallationTest, DrippingLongFrameEndsInTimeoutAtTheWindow) {
  // The one proper report gives the window a known start, from which the silence is measured
  // below.
  auto scenario = sim::SetupScenario::statuses({sim::status_code::kMemoryInitStart});
  const std::vector<std::uint8_t> payload(64 * 1024, 0x00);
  // Each byte becomes a step of its own. At 499 ms apart, about 360 of them arrive within 180 s,
  // far from a complete frame, and they must not extend the window as a report would.
  for (const auto byte : sim::frame(0, payload)) scenario.steps.push_back({499ms, {byte}});
  auto& controller = bench.add_controller(running_setup(std::move(scenario)));
  EXPECT_EQ(install_program(), std::unexpected(DeviceError::Timeout));
  ASSERT_EQ(events.statuses(), Statuses{"MemoryInitStart"});
  const auto silence = bench.clock.now() - events.events.front().at;
  EXPECT_GT(silence, 180s);
  EXPECT_LE(silence, 181s);
  EXPECT_EQ(controller.log().touches, 0u);
  EXPECT_TRUE(bench.all_released());
}

TEST_F(InstallationTest, NoHandshakeTimesOutWithTheWindow) {
  auto scenario = sim::SetupScenario::standard();
  // The port opens normally but the controller stays silent, so this wait is for the handshake and
  // not for a report.
  scenario.sends_handshake = false;
  auto& controller = bench.add_controller(running_setup(scenario));
  EXPECT_EQ(install_program(), std::unexpected(DeviceError::Timeout));
  // The handshake has a window of 3 s, much shorter than the 180 s between reports. A read begun
  // just before its end may last its full 500 ms time-out, hence the upper bound of 3500 ms.
  EXPECT_GE(bench.elapsed(), 3000ms);
  EXPECT_LE(bench.elapsed(), 3500ms);
  EXPECT_TRUE(controller.log().received.empty());
  EXPECT_TRUE(events.events.empty());
  EXPECT_TRUE(bench.all_released());
}

TEST_F(InstallationTest, NoControllerPortTimesOutWithTheWindow) {
  EXPECT_EQ(install_program(), std::unexpected(DeviceError::Timeout));
  EXPECT_GE(bench.elapsed(), 3000ms);
  EXPECT_LE(bench.elapsed(), 3000ms + 50ms);
  // One look every 50 ms makes 60 in 3 s, and the 2 extra allow for the looks at either end. A
  // search without pauses would list the ports far more often.
  EXPECT_LE(bench.serial.listings(), 3000 / 50 + 2);
  EXPECT_TRUE(bench.all_released());
}

TEST_F(InstallationTest, PortAppearingAfterTheWindowIsOpenedThenClosedWithTimeout) {
  auto config = running_setup();
  // The port returns 20 ms after the 3000 ms window has ended, within the last 50 ms pause. The
  // next look still finds and opens it, but the time is up, so nothing is sent.
  config.restart_time = 3020ms;
  auto& controller = bench.add_controller(config);
  controller.press_reset();  // still restarting when the command starts
  EXPECT_EQ(install_program(), std::unexpected(DeviceError::Timeout));
  EXPECT_EQ(controller.log().serial_opens.size(), 1u);
  EXPECT_TRUE(controller.log().received.empty());
  EXPECT_TRUE(bench.all_released());
}

TEST_F(InstallationTest, PortVanishingMidWatchTimesOutWithoutSpinning) {
  auto config = running_setup();
  // The controller leaves at the second status step and is given no time to return, so only the
  // first report gets through.
  config.faults.vanish = {{.phase = sim::Phase::StatusStep, .occurrence = 2}};
  bench.add_controller(config);
  EXPECT_EQ(install_program(), std::unexpected(DeviceError::Timeout));
  EXPECT_EQ(events.statuses(), Statuses{"CryptochipInitStart"});
  EXPECT_GT(bench.clock.now() - events.events.front().at, 180s);
  EXPECT_TRUE(bench.all_released());
}

TEST_F(InstallationTest, ControllerGoneAfterMemoryInitSuccessIsNotFound) {
  auto& controller = bench.add_controller(running_setup());
  // Pulls the cable from within the event, after the last report and before the controller is
  // looked for again. The payload is JSON, so the quotation marks belong to the text compared.
  events.on_emit = [&](const auto& event) {
    if (event.payload == R"("MemoryInitSuccess")") controller.unplug();
  };
  EXPECT_EQ(install_program(), std::unexpected(DeviceError::NotFound));
  EXPECT_EQ(events.statuses(), kStandardReports + Statuses{"FirmwareInstallStart"});
  EXPECT_TRUE(bench.all_released());
}

// The port found after the reports is touched even when its identity says
// boot loader. The program image that then runs under that identity cannot
// be told from the boot loader: the final check does not count it.
TEST_F(InstallationTest, ProgramTouchesWhateverModeThePortClaims) {
  auto config = running_setup();
  config.product_id = 0x0364;
  auto& controller = bench.add_controller(config);
  // The image is written and the touch has worked, yet the result is an error, because the
  // identity seen afterwards is still that of the boot loader.
  EXPECT_EQ(install_program(), std::unexpected(DeviceError::UploadError));
  EXPECT_EQ(controller.log().touches, 1u);
  EXPECT_EQ(controller.installed_image(), sim::ImageKind::Program);
}

TEST_F(InstallationTest, ProgramTouchFailureIsBootModeFail) {
  auto config = running_setup();
  config.faults.ignores_touch = true;
  bench.add_controller(config);
  EXPECT_EQ(install_program(), std::unexpected(DeviceError::BootModeFail));
  // The list ends with FirmwareInstallStart: the failure is told by the command's result, with no
  // FirmwareInstallError event.
  EXPECT_EQ(events.statuses(), kStandardReports + Statuses{"FirmwareInstallStart"});
  EXPECT_TRUE(bench.all_released());
}

TEST_F(InstallationTest, MissingProgramImageIsFileNotFound) {
  resources.remove("firmware/program.bin");
  auto& controller = bench.add_controller(running_setup());
  EXPECT_EQ(install_program(), std::unexpected(DeviceError::FileNotFound));
  // The missing file comes to light only after the setup image has finished its reports, so the
  // start is already announced. The setup image stays in flash.
  EXPECT_EQ(events.statuses(), kStandardReports + Statuses{"FirmwareInstallStart"});
  EXPECT_EQ(controller.installed_image(), sim::ImageKind::Setup);
  EXPECT_TRUE(bench.all_released());
}

// The page learns of it from the event; the command itself still succeeds.
TEST_F(InstallationTest, ControllerNotBackAfterTheProgramImageIsAnErrorEventAndNull) {
  auto config = running_setup();
  config.restart_time = 11s;  // beyond the 10 s it is looked for
  auto& controller = bench.add_controller(config);
  EXPECT_TRUE(install_program());
  EXPECT_EQ(events.statuses(), (kStandardReports + Statuses{"FirmwareInstallStart", "FirmwareInstallError"}));
  EXPECT_EQ(controller.installed_image(), sim::ImageKind::Program);
  EXPECT_TRUE(bench.all_released());
}

// With a second controller already in its boot loader, the one found first
// is reset and the other is left exactly as it was: no touch, no write.
TEST_F(InstallationTest, OnlyTheControllerFoundIsTouchedAndWritten) {
  // Added first and so found first. After its touch two controllers are in their boot loaders, and
  // the write must go to the one that was touched, not to the one that was waiting.
  auto& first = bench.add_controller();
  sim::ControllerConfig waiting;
  waiting.power_up = sim::PowerUp::BootLoader;
  auto& other = bench.add_controller(waiting);
  // A copy from before both commands, to be compared with the flash after them.
  const auto other_flash = other.flash();

  ASSERT_TRUE(install_setup());
  ASSERT_TRUE(install_program());

  EXPECT_EQ(first.installed_image(), sim::ImageKind::Program);
  EXPECT_EQ(events.statuses(), (kStandardReports + kProgramWritten));
  EXPECT_EQ(other.flash(), other_flash);
  EXPECT_TRUE(other.log().serial_opens.empty());
  EXPECT_TRUE(other.log().requests.empty());
  EXPECT_TRUE(bench.all_released());
}

// What the controller does once the program image is written decides the
// outcome: only the program running in normal mode is a success.
struct ProgramStartCase {
  const char* name;
  sim::Faults faults;
  std::chrono::milliseconds restart_time;
  // What the command returns. It can be a success although last_events tells of an error, namely
  // when the controller is not seen again after the write.
  Result result;
  // The statuses that follow FirmwareInstallStart.
  Statuses last_events;
};

class ProgramStartTest : public InstallationTest, public testing::WithParamInterface<ProgramStartCase> {};

TEST_P(ProgramStartTest, OnlyANormalModeControllerCounts) {
  const auto& c = GetParam();
  auto config = running_setup();
  config.faults = c.faults;
  config.restart_time = c.restart_time;
  auto& controller = bench.add_controller(config);
  EXPECT_EQ(install_program(), c.result);
  EXPECT_EQ(events.statuses(), kStandardReports + Statuses{"FirmwareInstallStart"} + c.last_events);
  // The image is in flash in all five cases, so they differ only in what the controller does after
  // the write.
  EXPECT_EQ(controller.installed_image(), sim::ImageKind::Program);
  EXPECT_TRUE(bench.all_released());
}

// The restart times of 9500 ms and 10500 ms lie on either side of the 10 s limit. A controller
// found in its boot loader is an UploadError, while one that is not found gives only the error
// event.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgramStartTest,
    testing::Values(
        ProgramStartCase{"runs", {}, 500ms, Result{}, {"FirmwareInstallSuccess", "InitComplete"}},
        ProgramStartCase{"back_in_its_boot_loader",
                         {.program_falls_back_to_boot_loader = true},
                         500ms,
                         std::unexpected(DeviceError::UploadError),
                         {"FirmwareInstallError"}},
        ProgramStartCase{
            "not_found", {.program_never_starts = true}, 500ms, Result{}, {"FirmwareInstallError"}},
        // Looked for every 50 ms for 10 s: a slow restart is still seen.
        ProgramStartCase{"slow_restart", {}, 9500ms, Result{}, {"FirmwareInstallSuccess", "InitComplete"}},
        ProgramStartCase{"not_back_in_time", {}, 10500ms, Result{}, {"FirmwareInstallError"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelo
