#include "device/serial/status_link_recovery.h"

#include <gtest/gtest.h>

#include "sim/in_process/test_rig.h"
#include "sim/model/firmware_image.h"
#include "tests/support/run_task.h"

namespace kelo {
namespace {

using device::DeviceError;
using namespace std::chrono_literals;

// Looking for the controller again after its port went away, on the
// emulator and the virtual clock.
class ReopenTest : public testing::Test {
 protected:
  // A search that never pauses then runs out of window instead of hanging.
  ReopenTest() { bench.serial.set_call_cost(100us); }

  static sim::ControllerConfig config_with(std::optional<sim::ImageKind> firmware) {
    sim::ControllerConfig config;
    if (firmware) config.installed_firmware = sim::make_sample_image(*firmware, 4096);
    return config;
  }

  // Runs the search with `window` left and keeps the time it took.
  std::expected<std::unique_ptr<device::SerialPort>, DeviceError> reopen(std::chrono::milliseconds window) {
    const auto start = bench.clock.now();
    auto result = test::run_task(device::reopen_status_link(services, start + window));
    took = bench.clock.now() - start;
    return result;
  }

  sim::TestRig bench;
  device::DeviceServices services = bench.services();
  std::chrono::nanoseconds took{};
};

TEST_F(ReopenTest, NothingComingBackIsTimeoutAtTheFindPollsPace) {
  auto result = reopen(10s);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), DeviceError::Timeout);
  EXPECT_GE(took, 10s);
  EXPECT_LE(took, 10s + device::kRelookPause + 1ms);
  // One listing per pause: neither a spinning search nor one that gave up early.
  EXPECT_LE(bench.serial.listings(), 10s / device::kRelookPause + 1);
  EXPECT_GE(bench.serial.listings(), 10s / device::kRelookPause);
  EXPECT_TRUE(bench.all_released());
}

TEST_F(ReopenTest, ControllerBackInItsBootLoaderEndsAtOnce) {
  auto config = config_with(sim::ImageKind::Setup);
  config.power_up = sim::PowerUp::BootLoader;
  auto& controller = bench.add_controller(config);
  auto result = reopen(100s);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), DeviceError::CommunicationError);
  EXPECT_LE(took, 1ms);  // one listing
  EXPECT_TRUE(controller.log().serial_opens.empty());
  EXPECT_TRUE(bench.all_released());
}

TEST_F(ReopenTest, SetupImageBackAfterThreeSecondsIsGreetedAgain) {
  auto config = config_with(sim::ImageKind::Setup);
  // Pulled as it is about to greet the host, plugged back 3 s later.
  config.faults.vanish = {{.phase = sim::Phase::Handshake, .occurrence = 1, .back_after = 3s}};
  auto& controller = bench.add_controller(config);

  auto result = reopen(100s);

  ASSERT_TRUE(result);
  const auto log = controller.log();
  EXPECT_EQ(log.serial_opens.size(), 2u) << "the dead port, then the one that came back";
  EXPECT_EQ(log.received, (std::vector<std::uint8_t>{0xFF, 0x55}));
  // Back on the bus 3.1 s in, found within one pause, greeted 100 ms later.
  EXPECT_LE(took, 3100ms + device::kRelookPause + 100ms + 10ms);
  result->reset();
  EXPECT_TRUE(bench.all_released());
}

// A controller back with other firmware keeps its normal identity but never
// greets: every try is closed again and the search ends with the window.
TEST_F(ReopenTest, FirmwareThatNeverGreetsIsTimeoutWithTheWindow) {
  auto& controller = bench.add_controller(config_with(sim::ImageKind::Program));
  auto result = reopen(10s);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), DeviceError::Timeout);
  EXPECT_GE(took, 10s);
  EXPECT_LE(took, 11s);
  // Each try hunts for the full handshake window before the next look.
  const auto opens = controller.log().serial_opens.size();
  EXPECT_GE(opens, 3u);
  EXPECT_LE(opens, 4u);
  EXPECT_TRUE(bench.all_released());
}

}  // namespace
}  // namespace kelo
