// The 1200-baud touch and the search for the boot loader's port, on the
// emulated controllers and the virtual clock.
#include "device/serial/boot_mode_entry.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/run_task.h"
#include "sim/in_process/test_rig.h"

namespace kelo::device {
namespace {

using namespace std::chrono_literals;

// Shared by the suites below. gtest builds a new fixture for every test, so the virtual clock
// starts at 0 ms and the listing count at 0, and exact totals can be asserted without subtracting
// a baseline.
class BootModeEntry : public testing::Test {
 protected:
  std::expected<DevicePort, DeviceError> enter(const std::string& port_name, bool is_dfu = false) {
    // Held in a named local so the services outlive the task that uses them; run_task has the
    // finished result before this function returns.
    auto services = bench.services();
    return test::run_task(enter_boot_mode(services, DevicePort{port_name, is_dfu}));
  }
  sim::TestRig bench;
};

TEST_F(BootModeEntry, TouchesAt1200BaudAndReturnsTheBootLoadersPort) {
  sim::ControllerConfig config;
  config.port_name = "/dev/ttyACM0";
  config.boot_port_name = "/dev/ttyACM3";  // it comes back under another name
  config.touch_reboot_time = 1600ms;
  auto& controller = bench.add_controller(config);

  const auto port = enter("/dev/ttyACM0");

  ASSERT_TRUE(port) << to_string(port.error());
  EXPECT_EQ(*port, (DevicePort{"/dev/ttyACM3", true, "1-1"}));
  const auto log = controller.log();
  ASSERT_EQ(log.serial_opens.size(), 1u);
  EXPECT_EQ(log.serial_opens[0].port, "/dev/ttyACM0");
  EXPECT_EQ(log.serial_opens[0].baud_rate, 1200u);
  EXPECT_FALSE(log.serial_opens[0].dtr);
  EXPECT_FALSE(log.serial_opens[0].rts);
  EXPECT_EQ(log.serial_opens[0].timeout, 10ms);
  EXPECT_TRUE(log.received.empty());  // not a byte written
  EXPECT_TRUE(log.dtr_changes.empty());
  EXPECT_EQ(log.touches, 1u);
  // The listing that finds the port a controller's, 500 ms, then searches
  // at 500, 750, ... : the one at 1750 ms sees it.
  EXPECT_EQ(bench.elapsed(), 1750ms);
  EXPECT_EQ(bench.serial.listings(), 1 + 6);
  EXPECT_TRUE(bench.all_released());
}

struct RefusedCase {
  const char* name;
  std::function<void(sim::TestRig&, sim::ControllerConfig&)> configure;
  std::string port_name;
};

// BootModeEntry already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class RefusedTouch : public BootModeEntry, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedTouch, IsDisconnectedAtOnceWithoutSearching) {
  sim::ControllerConfig config;
  config.port_name = "/dev/ttyACM0";
  GetParam().configure(bench, config);
  auto& controller = bench.add_controller(config);

  EXPECT_EQ(enter(GetParam().port_name), std::unexpected(DeviceError::Disconnected));
  EXPECT_EQ(bench.elapsed(), 0ms);
  EXPECT_EQ(bench.serial.listings(), 1);  // only the look at what the port is
  EXPECT_EQ(controller.log().touches, 0u);
  EXPECT_TRUE(bench.all_released());
}

INSTANTIATE_TEST_SUITE_P(
    Causes, RefusedTouch,
    testing::Values(RefusedCase{"NoSuchPort", [](auto&, auto&) {}, "/dev/ttyACM9"},
                    RefusedCase{"HeldByAnotherProgram", [](auto&, auto& c) { c.faults.port_held = true; },
                                "/dev/ttyACM0"},
                    RefusedCase{"SettingsRefused",
                                [](auto&, auto& c) { c.faults.refuses_line_settings = true; },
                                "/dev/ttyACM0"},
                    // Whatever the caller names, only a controller's port is touched.
                    RefusedCase{"NotAControllersPort",
                                [](auto& bench, auto&) {
                                  bench.emulator.add_other_port({.name = "/dev/ttyUSB0",
                                                                 .usb = true,
                                                                 .vendor_id = 0x0403,
                                                                 .product_id = 0x6001,
                                                                 .serial_number = std::nullopt,
                                                                 .usb_path = "1-9"});
                                },
                                "/dev/ttyUSB0"},
                    RefusedCase{"NotListedAsAControllerAtAll",
                                [](auto& bench, auto&) { bench.serial.fail_listings(true); },
                                "/dev/ttyACM0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BootModeEntry, PortAlreadyInBootModeIsStillTouched) {
  sim::ControllerConfig config;
  config.power_up = sim::PowerUp::BootLoader;
  config.boot_port_name = "/dev/ttyACM1";
  auto& controller = bench.add_controller(config);

  EXPECT_EQ(enter("/dev/ttyACM1", true), (DevicePort{"/dev/ttyACM1", true, "1-1"}));
  ASSERT_EQ(controller.log().serial_opens.size(), 1u);
  EXPECT_EQ(controller.log().serial_opens[0].baud_rate, 1200u);
  EXPECT_EQ(bench.elapsed(), 500ms);  // the settle delay, then the first search
  EXPECT_EQ(bench.serial.listings(), 1 + 1);
}

// configure also receives the rig, because a failing listing is set on the serial backend and not
// on a controller.
struct NoReturnCase {
  const char* name;
  std::function<void(sim::TestRig&, sim::ControllerConfig&)> configure;
};

class NoBootLoader : public BootModeEntry, public testing::WithParamInterface<NoReturnCase> {};

TEST_P(NoBootLoader, IsBootModeFailAfterThirtySearches) {
  sim::ControllerConfig config;
  config.port_name = "/dev/ttyACM0";
  GetParam().configure(bench, config);
  bench.add_controller(config);

  EXPECT_EQ(enter("/dev/ttyACM0"), std::unexpected(DeviceError::BootModeFail));
  EXPECT_EQ(bench.serial.listings(), 1 + 30);
  EXPECT_EQ(bench.elapsed(), 8000ms);  // 500 + 30 x 250
  EXPECT_TRUE(bench.all_released());
}

INSTANTIATE_TEST_SUITE_P(
    Causes, NoBootLoader,
    testing::Values(
        NoReturnCase{"NeverComesBack", [](auto&, auto& c) { c.faults.boot_mode_never_appears = true; }},
        NoReturnCase{"IgnoresTheTouch", [](auto&, auto& c) { c.faults.ignores_touch = true; }},
        NoReturnCase{"TooLate", [](auto&, auto& c) { c.touch_reboot_time = 8001ms; }},
        // A listing that fails after the touch counts as a miss.
        NoReturnCase{"ListingsFail", [](auto& bench, auto&) { bench.serial.fail_listings_after(1); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BootModeEntry, LastSearchStillFindsIt) {
  sim::ControllerConfig config;
  config.touch_reboot_time = 7750ms;  // listed in time for the 30th search
  auto& controller = bench.add_controller(config);
  EXPECT_EQ(enter(controller.port_name()), (DevicePort{controller.config().boot_port_name, true, "1-1"}));
  EXPECT_EQ(bench.serial.listings(), 1 + 30);
  EXPECT_EQ(bench.elapsed(), 7750ms);
}

// Another controller already in its boot loader is not taken for the one
// touched: the boot loader is looked for at the touched controller's place.
TEST_F(BootModeEntry, ReturnsTheBootLoaderOfTheControllerTouched) {
  sim::ControllerConfig boot;
  boot.power_up = sim::PowerUp::BootLoader;
  boot.boot_port_name = "/dev/ttyACM5";
  sim::ControllerConfig normal;
  normal.port_name = "/dev/ttyACM0";
  normal.boot_port_name = "/dev/ttyACM1";
  normal.touch_reboot_time = 1000ms;
  auto& other = bench.add_controller(boot);  // listed first, at 1-1
  auto& touched = bench.add_controller(normal);

  EXPECT_EQ(enter("/dev/ttyACM0"), (DevicePort{"/dev/ttyACM1", true, "1-2"}));
  EXPECT_EQ(touched.log().touches, 1u);
  EXPECT_EQ(other.log().serial_opens.size(), 0u);
  EXPECT_EQ(bench.elapsed(), 1000ms);  // listed again 1000 ms after the touch
}

}  // namespace
}  // namespace kelo::device
