// Following one press of the reset button of a controller found in its
// boot loader, on the emulated controller and the virtual clock.
#include "device/serial/restart_watch.h"

#include <gtest/gtest.h>

#include "sim/in_process/test_rig.h"
#include "tests/support/run_task.h"

namespace kelo::device {
namespace {

using namespace std::chrono_literals;

struct RestartCase {
  const char* name;
  std::optional<std::vector<std::uint8_t>> firmware;  // what the flash holds
  bool comes_back_in_boot_loader;
};

class RestartWatch : public testing::TestWithParam<RestartCase> {
 protected:
  sim::TestRig bench;
};

TEST_P(RestartWatch, TellsWhatTheControllerCameBackAs) {
  sim::ControllerConfig config;
  config.power_up = sim::PowerUp::BootLoader;
  config.installed_firmware = GetParam().firmware;
  auto& controller = bench.add_controller(config);
  // The user presses the button 3 s into the wait.
  bool pressed = false;
  const auto person = [&] {
    if (!pressed && bench.elapsed() >= 3s) {
      controller.press_reset();
      pressed = true;
    }
    return true;
  };

  auto services = bench.services();
  const auto back = test::run_task(await_restart(services, person));

  ASSERT_TRUE(back);
  EXPECT_EQ(back->second.isDfu, GetParam().comes_back_in_boot_loader);
  EXPECT_EQ(back->second.usbPath, "1-1");
  // Seen once it is listed again after its restart of 500 ms, within one look.
  EXPECT_GE(bench.elapsed(), 3500ms);
  EXPECT_LE(bench.elapsed(), 3550ms);
  EXPECT_TRUE(bench.all_released());
}

INSTANTIATE_TEST_SUITE_P(Flash, RestartWatch,
                         testing::Values(RestartCase{"StartsItsFirmware", std::nullopt, false},
                                         RestartCase{"ErasedStaysInTheBootLoader",
                                                     std::vector<std::uint8_t>{}, true},
                                         RestartCase{"TornImageStaysInTheBootLoader",
                                                     std::vector<std::uint8_t>(4096, 0xFF), true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RestartWatchAtOnce, ControllerAlreadyInNormalModeIsReturnedAtOnce) {
  sim::TestRig bench;
  bench.add_controller();
  auto services = bench.services();
  const auto back = test::run_task(await_restart(services));
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->second.isDfu);
  EXPECT_EQ(bench.elapsed(), 0ms);
}

// A boot loader that stays listed is waited on for as long as it takes; the
// caller ends the wait.
TEST(RestartWatchAtOnce, WaitsWhileTheBootLoaderStaysAndEndsWhenToldTo) {
  sim::TestRig bench;
  sim::ControllerConfig config;
  config.power_up = sim::PowerUp::BootLoader;
  bench.add_controller(config);
  auto services = bench.services();
  int looks = 0;
  const auto back = test::run_task(await_restart(services, [&] { return ++looks <= 1000; }));
  EXPECT_FALSE(back);
  EXPECT_EQ(bench.elapsed(), 1000 * 50ms);
  EXPECT_TRUE(bench.all_released());
}

}  // namespace
}  // namespace kelo::device
