// A setup image run again (after a reset) tells the later scenario, as
// kelo-sim's scenarios of a controller that fails once need.
#include <gtest/gtest.h>

#include <optional>

#include "sim/in_process/test_rig.h"
#include "sim/model/firmware_image.h"
#include "sim/model/setup_scenario.h"

namespace kelo::sim {
namespace {

using namespace std::chrono_literals;

// Answers the setup image's handshake and returns the first status it reports.
std::optional<std::uint8_t> first_status(TestRig& bench) {
  const auto ports = bench.emulator.serial_ports();
  if (ports.empty()) return std::nullopt;
  const auto session = bench.emulator.open_serial(ports.front().name, {});
  if (!session) return std::nullopt;
  bench.run_for(500ms);
  const std::uint8_t answer[] = {0xff, 0x55};
  bench.emulator.write_serial(*session, answer);
  bench.run_for(500ms);
  std::uint8_t bytes[256];
  const auto got = bench.emulator.read_serial(*session, bytes);
  bench.emulator.close_serial(*session);
  if (!got) return std::nullopt;
  // The report follows the last handshake: FF 0F, 2 reserved, 2 tag, length 1, status.
  for (std::size_t at = 0; at + 11 <= *got; ++at) {
    if (bytes[at] == 0xff && bytes[at + 1] == 0x0f && bytes[at + 6] == 1) return bytes[at + 10];
  }
  return std::nullopt;
}

TEST(LaterSetupRuns, TellTheLaterScenario) {
  TestRig bench;
  ControllerConfig config;
  config.installed_firmware = make_sample_image(ImageKind::Setup, 4096);
  config.setup = SetupScenario::statuses({status_code::kMemoryInitError}, 10ms);
  config.later_setup = SetupScenario::statuses({status_code::kMemoryInitSuccess}, 10ms);
  auto& controller = bench.add_controller(config);

  EXPECT_EQ(first_status(bench), status_code::kMemoryInitError);
  for (int run = 2; run <= 3; ++run) {
    controller.press_reset();
    bench.run_for(2s);
    ASSERT_EQ(controller.mode(), Mode::Setup);
    EXPECT_EQ(first_status(bench), status_code::kMemoryInitSuccess) << "run " << run;
  }
}

}  // namespace
}  // namespace kelo::sim
