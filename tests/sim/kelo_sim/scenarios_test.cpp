#include "sim/kelo_sim/scenarios.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kelo::sim::umockdev {
namespace {

using std::chrono::milliseconds;

TEST(Scenarios, NamesAreUniqueAndFound) {
  std::set<std::string> names;
  for (const auto& scenario : scenarios()) {
    EXPECT_TRUE(names.insert(scenario.name).second) << scenario.name;
    EXPECT_EQ(find_scenario(scenario.name), &scenario);
  }
  EXPECT_EQ(find_scenario("Normal"), nullptr);
}

// A timing that the scale forgot would leave the tests slow or the demo
// out of step: every one of them moves.
TEST(Scenarios, ScaleReachesEveryDeviceTiming) {
  ControllerConfig config = find_scenario("memory-error")->config();
  config.faults.vanish.push_back({Phase::Touch, 1, milliseconds{400}});
  const ControllerConfig scaled = scale_timings(config, 0.5);

  EXPECT_EQ(scaled.touch_reboot_time, config.touch_reboot_time / 2);
  EXPECT_EQ(scaled.restart_time, config.restart_time / 2);
  EXPECT_EQ(scaled.dfu.erase_time, config.dfu.erase_time / 2);
  EXPECT_EQ(scaled.dfu.mass_erase_time, config.dfu.mass_erase_time / 2);
  EXPECT_EQ(scaled.dfu.write_time, config.dfu.write_time / 2);
  EXPECT_EQ(scaled.dfu.manifest_time, config.dfu.manifest_time / 2);
  EXPECT_EQ(scaled.setup.handshake_period, config.setup.handshake_period / 2);
  ASSERT_EQ(scaled.setup.steps.size(), config.setup.steps.size());
  EXPECT_EQ(scaled.setup.steps.back().pause, config.setup.steps.back().pause / 2);
  ASSERT_TRUE(scaled.later_setup);
  EXPECT_EQ(scaled.later_setup->steps.front().pause, config.later_setup->steps.front().pause / 2);
  EXPECT_EQ(scaled.faults.vanish.front().back_after, milliseconds{200});
}

TEST(Scenarios, FlashWorkNeverScalesToNothing) {
  // A DfuSe host wants dfuDNBUSY after each command: work that takes no time
  // would skip it.
  const ControllerConfig scaled = scale_timings(find_scenario("normal")->config(), 0.001);
  EXPECT_GE(scaled.dfu.set_address_time, milliseconds{1});
  EXPECT_GE(scaled.dfu.write_time, milliseconds{1});
  EXPECT_GE(scaled.setup.handshake_period, milliseconds{1});
  EXPECT_EQ(scaled.touch_reboot_time, milliseconds{1});
}

}  // namespace
}  // namespace kelo::sim::umockdev
