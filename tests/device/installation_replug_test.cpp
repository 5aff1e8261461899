// install_program with the cable pulled while the setup image reports, on the
// emulator and the virtual clock.
#include <gtest/gtest.h>

#include "device/installation.h"
#include "device/serial/status_link_recovery.h"
#include "sim/in_process/test_rig.h"
#include "sim/model/firmware_image.h"
#include "tests/support/recording_events.h"
#include "tests/support/resource_dir.h"
#include "tests/support/run_task.h"
#include "tests/support/status_reports.h"

namespace kelo {
namespace {

using device::DeviceError;
using namespace std::chrono_literals;
using Result = std::expected<void, DeviceError>;
using test::kProgramWritten;
using test::kStandardReports;
using test::operator+;
using test::Statuses;

class ReplugTest : public testing::Test {
 protected:
  ReplugTest() {
    resources.write("firmware/setup.bin", sim::make_sample_image(sim::ImageKind::Setup, 20 * 1024 + 5));
    resources.write("firmware/program.bin", sim::make_sample_image(sim::ImageKind::Program, 60 * 1024 + 7));
    // A search that never pauses then runs out of window instead of hanging.
    bench.serial.set_call_cost(100us);
  }

  // A controller that runs the setup image, as after install_setup.
  sim::Controller& add_controller(sim::SetupScenario scenario, std::vector<sim::VanishFault> vanish = {}) {
    sim::ControllerConfig config;
    config.installed_firmware = sim::make_sample_image(sim::ImageKind::Setup, 4096);
    config.setup = std::move(scenario);
    // Started over after a replug, the setup image reports at the usual pace.
    config.later_setup = sim::SetupScenario::standard();
    config.faults.vanish = std::move(vanish);
    return bench.add_controller(config);
  }

  Result install_program() { return test::run_task(device::install_program(services, events)); }

  // When the controller last left the bus.
  static device::Clock::time_point pulled_at(sim::Controller& controller) {
    const auto log = controller.log();
    for (auto event = log.events.rbegin(); event != log.events.rend(); ++event) {
      if (event->what == "unplugged") return event->at;
    }
    ADD_FAILURE() << "the cable was never pulled";
    return device::Clock::time_point{};
  }

  device::Clock::time_point last_report_at() const {
    for (auto event = events.events.rbegin(); event != events.events.rend(); ++event) {
      if (event->name == "install-status") return event->at;
    }
    return device::Clock::time_point{};
  }

  test::ResourceDir resources;
  sim::TestRig bench;
  device::DeviceServices services = bench.services(resources.path());
  test::RecordingEvents events{bench.clock};
};

// The memory initialisation takes a minute, its report at the end.
sim::SetupScenario slow_memory_initialisation() {
  auto scenario = sim::SetupScenario::standard();
  scenario.steps.back().pause = 60s;
  return scenario;
}

struct ReplugCase {
  const char* name;
  sim::SetupScenario scenario;
  sim::Phase pulled_at;
  unsigned occurrence;
  Statuses reported_before;
};

// Failures name the case, not its contents.
void PrintTo(const ReplugCase& c, std::ostream* out) { *out << c.name; }

class CablePulledAndPluggedBack : public ReplugTest, public testing::WithParamInterface<ReplugCase> {};

// Out for 3 s: the install ends as if nothing had happened, soon after the
// controller is back. The setup image starts over, and so do its reports.
TEST_P(CablePulledAndPluggedBack, CompletesWithTheProgramImageInFlash) {
  const auto& c = GetParam();
  constexpr auto kOut = 3s;
  auto& controller = add_controller(c.scenario, {{c.pulled_at, c.occurrence, kOut}});

  ASSERT_TRUE(install_program());

  EXPECT_EQ(events.statuses(), c.reported_before + kStandardReports + kProgramWritten);
  EXPECT_EQ(controller.installed_image(), sim::ImageKind::Program);
  EXPECT_EQ(controller.log().touches, 1u);
  EXPECT_LE(bench.clock.now() - (pulled_at(controller) + kOut), 10s);
  EXPECT_TRUE(bench.all_released());
}

INSTANTIATE_TEST_SUITE_P(
    Moments, CablePulledAndPluggedBack,
    testing::Values(
        ReplugCase{"during_the_handshake", sim::SetupScenario::standard(), sim::Phase::Handshake, 1, {}},
        ReplugCase{"right_after_the_handshake",
                   sim::SetupScenario::standard(),
                   sim::Phase::HandshakeAnswered,
                   1,
                   {}},
        ReplugCase{"between_two_reports",
                   sim::SetupScenario::standard(),
                   sim::Phase::StatusStep,
                   3,
                   {"CryptochipInitStart", "CryptochipInitSuccess"}},
        ReplugCase{"a_minute_into_the_memory_initialisation",
                   slow_memory_initialisation(),
                   sim::Phase::StatusStep,
                   4,
                   {"CryptochipInitStart", "CryptochipInitSuccess", "MemoryInitStart"}}),
    [](const auto& info) { return std::string(info.param.name); });

class CablePulledForGood : public ReplugTest, public testing::WithParamInterface<ReplugCase> {};

// The window's end, as for a silent setup image, with one listing per find
// poll pause while the controller is away and no port opened again.
TEST_P(CablePulledForGood, IsTimeoutAtTheWindowsEndWithoutSpinning) {
  const auto& c = GetParam();
  auto& controller = add_controller(c.scenario, {{c.pulled_at, c.occurrence}});
  const auto start = bench.clock.now();

  EXPECT_EQ(install_program(), std::unexpected(DeviceError::Timeout));

  EXPECT_EQ(events.statuses(), c.reported_before);
  // The window runs from the last report, or from the start of the watch.
  const auto window_start = events.events.empty() ? start : last_report_at();
  EXPECT_GT(bench.clock.now() - window_start, 180s);
  EXPECT_LE(bench.clock.now() - window_start, 181s);
  const auto away = bench.clock.now() - pulled_at(controller);
  EXPECT_LE(bench.serial.listings(), away / device::kRelookPause + 3);
  EXPECT_EQ(controller.log().serial_opens.size(), 1u);
  EXPECT_EQ(controller.log().touches, 0u);
  EXPECT_TRUE(bench.all_released());
}

INSTANTIATE_TEST_SUITE_P(
    Moments, CablePulledForGood,
    testing::Values(
        ReplugCase{"during_the_handshake", sim::SetupScenario::standard(), sim::Phase::Handshake, 1, {}},
        ReplugCase{"between_two_reports",
                   sim::SetupScenario::standard(),
                   sim::Phase::StatusStep,
                   3,
                   {"CryptochipInitStart", "CryptochipInitSuccess"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Back in its boot loader (two presses of reset between two reports): the
// setup image no longer runs, so the command ends at once.
TEST_F(ReplugTest, ControllerBackInItsBootLoaderEndsWithCommunicationError) {
  auto& controller = add_controller(sim::SetupScenario::standard());
  std::optional<device::Clock::time_point> pressed;
  events.on_emit = [&](const auto& event) {
    if (event.payload == R"("CryptochipInitSuccess")") {
      controller.double_press_reset();
      pressed = bench.clock.now();
    }
  };

  EXPECT_EQ(install_program(), std::unexpected(DeviceError::CommunicationError));

  EXPECT_EQ(events.statuses(), (Statuses{"CryptochipInitStart", "CryptochipInitSuccess"}));
  ASSERT_TRUE(pressed);
  // Back after its restart time; found within one pause of that.
  EXPECT_LE(bench.clock.now() - *pressed, controller.config().restart_time + device::kRelookPause + 500ms);
  EXPECT_EQ(controller.mode(), sim::Mode::BootLoader);
  EXPECT_EQ(controller.log().touches, 0u);
  EXPECT_TRUE(bench.all_released());
}

// One press of reset restarts the setup image itself: the watch picks it up.
TEST_F(ReplugTest, SetupImageRestartedByTheResetButtonIsFollowedToTheEnd) {
  auto& controller = add_controller(sim::SetupScenario::standard());
  bool pressed = false;
  events.on_emit = [&](const auto& event) {
    if (!pressed && event.payload == R"("MemoryInitStart")") {
      controller.press_reset();
      pressed = true;
    }
  };

  ASSERT_TRUE(install_program());

  const Statuses before_the_press{"CryptochipInitStart", "CryptochipInitSuccess", "MemoryInitStart"};
  EXPECT_EQ(events.statuses(), before_the_press + kStandardReports + kProgramWritten);
  EXPECT_EQ(controller.installed_image(), sim::ImageKind::Program);
  EXPECT_TRUE(bench.all_released());
}

}  // namespace
}  // namespace kelo
