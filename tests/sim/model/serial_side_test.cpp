// The controller's serial ports as a host sees them: listing, opening,
// reading on the virtual clock, the 1200-baud touch and what gets recorded.
#include <gtest/gtest.h>

#include <functional>

#include "tests/sim/model/scripted_host.h"

namespace kelo::sim {
namespace {

using device::SerialFailure;
using test::kStatusLine;
using test::kTouchLine;

// Ports are listed in the order they were added, whatever their kind. A default controller takes
// two names, one for normal mode and one for boot mode, so the second controller here starts at
// /dev/ttyACM2 and not at /dev/ttyACM1.
TEST(SerialListing, FollowsTheOrderOfTheBench) {
  TestRig bench;
  ControllerConfig second;
  second.vendor_id = 0x35D1;
  second.product_id = 0x0164;
  second.serial_number.reset();
  bench.add_controller();
  // The plain port stands between the two controllers, so a listing that grouped ports by kind
  // would fail the index checks below.
  bench.emulator.add_other_port({"/dev/ttyS0", false, 0, 0, std::nullopt});
  bench.add_controller(second);

  auto ports = bench.serial.list_ports();
  ASSERT_TRUE(ports);
  ASSERT_EQ(ports->size(), 3u);
  EXPECT_EQ((*ports)[0].name, "/dev/ttyACM0");
  EXPECT_EQ((*ports)[0].product_id, 0x0064);
  EXPECT_EQ((*ports)[0].serial_number, "KV-000001");
  EXPECT_EQ((*ports)[1].name, "/dev/ttyS0");
  EXPECT_FALSE((*ports)[1].usb);
  EXPECT_EQ((*ports)[2].name, "/dev/ttyACM2");
  EXPECT_EQ((*ports)[2].vendor_id, 0x35D1);
  EXPECT_EQ((*ports)[2].product_id, 0x0164);
  EXPECT_FALSE((*ports)[2].serial_number);
}

TEST(SerialListing, CanBeMadeToFail) {
  TestRig bench;
  bench.add_controller();
  bench.serial.fail_listings(true);
  EXPECT_EQ(bench.serial.list_ports().error(), SerialFailure::Io);
  // A listing that fails still counts as a call.
  EXPECT_EQ(bench.serial.listings(), 1);
}

TEST(SerialListing, CanCostVirtualTime) {
  TestRig bench;
  bench.add_controller();
  bench.serial.set_call_cost(std::chrono::microseconds{1500});
  (void)bench.serial.list_ports();
  (void)bench.serial.open("/dev/ttyACM9", kStatusLine);
  // Two calls at 1500 microseconds each make 3000. The open names a port that does not exist, so a
  // refused call costs as much as one that succeeds.
  EXPECT_EQ(bench.clock.elapsed(), std::chrono::microseconds{3000});
}

struct OpenCase {
  std::string name;
  std::string port;
  // Runs before the open under test to bring the bench into the state that refuses it; null when a
  // fresh controller already does.
  std::function<void(TestRig&, Controller&)> arrange;
  SerialFailure expected;
};

class SerialOpenRefused : public testing::TestWithParam<OpenCase> {};

TEST_P(SerialOpenRefused, WithTheRightFailure) {
  TestRig bench;
  auto& controller = bench.add_controller();
  // Lives until the end of the test, so that the first port is still open when the second open is
  // tried.
  std::unique_ptr<device::SerialPort> holder;
  if (GetParam().arrange) GetParam().arrange(bench, controller);
  // `arrange` has nowhere to keep a port, so this case is picked by its name. Renaming it in the
  // list below would leave `holder` null, and the open would then succeed.
  if (GetParam().name == "AlreadyOpen") holder = std::move(*bench.serial.open("/dev/ttyACM0", kStatusLine));

  auto opened = bench.serial.open(GetParam().port, kStatusLine);

  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), GetParam().expected);
  // A refused open must leave the count of open ports as it was: 1 while `holder` has the port,
  // otherwise 0.
  EXPECT_EQ(bench.counters.open_serial_ports, holder ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SerialOpenRefused,
    testing::Values(OpenCase{"NoSuchName", "/dev/ttyACM9", nullptr, SerialFailure::NoSuchPort},
                    OpenCase{"BootPortWhileNormal", "/dev/ttyACM1", nullptr, SerialFailure::NoSuchPort},
                    OpenCase{"AlreadyOpen", "/dev/ttyACM0", nullptr, SerialFailure::Busy},
                    OpenCase{"HeldByAnotherProgram", "/dev/ttyACM0",
                             [](TestRig&, Controller& c) { c.hold_port(true); }, SerialFailure::Busy},
                    OpenCase{"Unplugged", "/dev/ttyACM0", [](TestRig&, Controller& c) { c.unplug(); },
                             SerialFailure::NoSuchPort}),
    [](const auto& info) { return info.param.name; });

TEST(SerialOpen, RefusedSettingsAreAConfigFailure) {
  TestRig bench;
  ControllerConfig config;
  config.faults.refuses_line_settings = true;
  // The port exists and nobody holds it, so the refused settings are the one reason left for the
  // open to fail.
  bench.add_controller(config);
  EXPECT_EQ(bench.serial.open("/dev/ttyACM0", kStatusLine).error(), SerialFailure::Config);
}

TEST(SerialRead, WaitsOnTheVirtualClockUntilItsTimeOut) {
  TestRig bench;
  bench.add_controller();  // normal firmware: says nothing
  auto port = std::move(*bench.serial.open("/dev/ttyACM0", kStatusLine));
  std::array<std::uint8_t, 4> buffer{};

  // Running into the time-out is a success with zero bytes, not an error. The clock moves by
  // exactly the 500 ms of kStatusLine, which also shows that the open itself took no virtual time.
  EXPECT_EQ(port->read(buffer), 0u);
  EXPECT_EQ(bench.elapsed(), milliseconds{500});
}

TEST(SerialRead, ReturnsAsSoonAsTheBufferIsFull) {
  TestRig bench;
  ControllerConfig config;
  config.installed_firmware = make_sample_image(ImageKind::Setup, 4096);
  bench.add_controller(config);
  auto port = std::move(*bench.serial.open("/dev/ttyACM0", kStatusLine));
  std::array<std::uint8_t, 2> buffer{};

  // The buffer has room for exactly the two handshake bytes that arrive at 100 ms, so the read
  // ends there instead of waiting out its 500 ms.
  EXPECT_EQ(port->read(buffer), 2u);
  EXPECT_EQ(bench.elapsed(), milliseconds{100}) << "the first handshake";
}

TEST(SerialPort, GoneWithTheControllerFailsEveryCall) {
  TestRig bench;
  auto& controller = bench.add_controller();
  auto port = std::move(*bench.serial.open("/dev/ttyACM0", kStatusLine));
  // The port object outlives the device: it stays usable as an object, but reads, writes and line
  // changes now answer NoSuchPort.
  controller.unplug();
  std::array<std::uint8_t, 2> buffer{};
  EXPECT_EQ(port->read(buffer).error(), SerialFailure::NoSuchPort);
  EXPECT_EQ(port->write(buffer).error(), SerialFailure::NoSuchPort);
  EXPECT_EQ(port->set_dtr(true).error(), SerialFailure::NoSuchPort);
  // The port has to be given back before the next check, since until then this test still holds
  // it.
  port.reset();
  EXPECT_TRUE(bench.all_released());
}

TEST(SerialPort, RecordsLineSettingsDtrAndBytes) {
  TestRig bench;
  auto& controller = bench.add_controller();
  {
    auto port = std::move(*bench.serial.open("/dev/ttyACM0", kStatusLine));
    // Puts a known gap between the open and the DTR change, so that their recorded times can be
    // told apart.
    bench.run_for(milliseconds{40});
    ASSERT_TRUE(port->set_dtr(true));
    const std::uint8_t bytes[] = {1, 2, 3};
    ASSERT_TRUE(port->write(bytes));
  }
  // A copy, taken after the block above has closed the port.
  const auto log = controller.log();
  ASSERT_EQ(log.serial_opens.size(), 1u);
  EXPECT_EQ(log.serial_opens[0].port, "/dev/ttyACM0");
  EXPECT_EQ(log.serial_opens[0].baud_rate, 9600u);
  // The open entry keeps the levels the port was opened with; raising DTR later adds a separate
  // entry and does not alter this one.
  EXPECT_FALSE(log.serial_opens[0].dtr);
  EXPECT_FALSE(log.serial_opens[0].rts);
  EXPECT_EQ(log.serial_opens[0].timeout, milliseconds{500});
  ASSERT_EQ(log.dtr_changes.size(), 1u);
  EXPECT_TRUE(log.dtr_changes[0].level);
  EXPECT_EQ(log.dtr_changes[0].at - log.serial_opens[0].at, milliseconds{40});
  EXPECT_EQ(log.received, (std::vector<std::uint8_t>{1, 2, 3}));
  // The port was closed at 9600 baud, which does not count as a touch.
  EXPECT_EQ(log.touches, 0u);
}

// --- the 1200-baud touch ---

struct TouchCase {
  std::string name;
  std::uint32_t baud;
  // The defaults describe a healthy controller, so a case names just what differs. Designated
  // initializers must follow the order of these fields.
  PowerUp power_up = PowerUp::FromFlash;
  bool ignores_touch = false;
  // Affects the normal firmware alone: with the setup image in flash, the touch still works.
  bool firmware_ignores_touch = false;
  bool runs_setup = false;  // the flash holds the setup image
  bool never_appears = false;
  Mode mode_after;  // two seconds after the close
  std::string port_after;
};

class Touch : public testing::TestWithParam<TouchCase> {};

TEST_P(Touch, SwitchesToTheBootLoaderOnlyAt1200Baud) {
  const auto& c = GetParam();
  TestRig bench;
  ControllerConfig config;
  config.power_up = c.power_up;
  config.faults.ignores_touch = c.ignores_touch;
  config.faults.firmware_ignores_touch = c.firmware_ignores_touch;
  if (c.runs_setup) config.installed_firmware = make_sample_image(ImageKind::Setup, 8192);
  config.faults.boot_mode_never_appears = c.never_appears;
  auto& controller = bench.add_controller(config);
  // Taken before the touch because the name depends on the mode: a controller that powers up in
  // its boot loader is at /dev/ttyACM1, and that is the port to touch.
  const auto port = controller.port_name();

  // The opened port is a temporary, closed at the end of this statement. That close completes the
  // touch, so the two seconds below count from here.
  ASSERT_TRUE(bench.serial.open(port, {c.baud, false, false, milliseconds{10}}));
  bench.run_for(milliseconds{2000});

  EXPECT_EQ(controller.mode(), c.mode_after);
  EXPECT_EQ(controller.port_name(), c.port_after);
}

// The two cases with `firmware_ignores_touch` differ only in what the flash holds, and end in
// different modes. When boot mode never appears, the controller stays in Restarting and its port
// name is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, Touch,
    testing::Values(
        TouchCase{
            .name = "At1200", .baud = 1200, .mode_after = Mode::BootLoader, .port_after = "/dev/ttyACM1"},
        TouchCase{.name = "At9600", .baud = 9600, .mode_after = Mode::Normal, .port_after = "/dev/ttyACM0"},
        TouchCase{.name = "InBootMode",
                  .baud = 1200,
                  .power_up = PowerUp::BootLoader,
                  .mode_after = Mode::BootLoader,
                  .port_after = "/dev/ttyACM1"},
        TouchCase{.name = "Ignored",
                  .baud = 1200,
                  .ignores_touch = true,
                  .mode_after = Mode::Normal,
                  .port_after = "/dev/ttyACM0"},
        TouchCase{.name = "IgnoredByTheFirmware",
                  .baud = 1200,
                  .firmware_ignores_touch = true,
                  .mode_after = Mode::Normal,
                  .port_after = "/dev/ttyACM0"},
        TouchCase{.name = "AnsweredByTheSetupImageWhenTheFirmwareIgnoresIt",
                  .baud = 1200,
                  .firmware_ignores_touch = true,
                  .runs_setup = true,
                  .mode_after = Mode::BootLoader,
                  .port_after = "/dev/ttyACM1"},
        TouchCase{.name = "BootModeNeverAppears",
                  .baud = 1200,
                  .never_appears = true,
                  .mode_after = Mode::Restarting,
                  .port_after = ""}),
    [](const auto& info) { return info.param.name; });

TEST(Touch, PortDropsOffAtOnceAndBootPortAppearsAfterTheRebootTime) {
  TestRig bench;
  ControllerConfig config;
  config.touch_reboot_time = milliseconds{1300};
  config.boot_port_name = "/dev/ttyACM7";
  auto& controller = bench.add_controller(config);

  ASSERT_TRUE(test::touch(bench, "/dev/ttyACM0"));
  // No virtual time has passed since the touch, so the device must leave both the serial and the
  // USB listing at once.
  EXPECT_TRUE(bench.serial.list_ports()->empty());
  EXPECT_TRUE(bench.usb.create_context().value()->devices()->empty());
  // One millisecond short of the 1300 ms set above; the next step of 1 ms reaches it exactly,
  // which pins the moment the boot port appears.
  bench.run_for(milliseconds{1299});
  EXPECT_TRUE(bench.serial.list_ports()->empty());
  bench.run_for(milliseconds{1});

  auto ports = bench.serial.list_ports();
  ASSERT_EQ(ports->size(), 1u);
  EXPECT_EQ((*ports)[0].name, "/dev/ttyACM7");
  // The boot loader shows its own identity: product 0x0364 and another serial number, where normal
  // mode has 0x0064 and KV-000001.
  EXPECT_EQ((*ports)[0].vendor_id, 0x2341);
  EXPECT_EQ((*ports)[0].product_id, 0x0364);
  EXPECT_EQ((*ports)[0].serial_number, "3F002A001851333132383739");
  EXPECT_EQ(controller.log().touches, 1u);
  const auto log = controller.log();
  EXPECT_EQ(log.serial_opens.back().baud_rate, 1200u);
}

TEST(Touch, OfOneControllerLeavesTheOtherAlone) {
  TestRig bench;
  auto& first = bench.add_controller();
  auto& second = bench.add_controller();
  ASSERT_TRUE(test::touch(bench, "/dev/ttyACM2"));
  bench.run_for(milliseconds{2000});

  EXPECT_EQ(first.mode(), Mode::Normal);
  EXPECT_EQ(second.mode(), Mode::BootLoader);
  auto ports = bench.serial.list_ports();
  ASSERT_EQ(ports->size(), 2u);
  // The second controller moved from /dev/ttyACM2 to its boot port but kept its place in the
  // listing.
  EXPECT_EQ((*ports)[0].name, "/dev/ttyACM0");
  EXPECT_EQ((*ports)[1].name, "/dev/ttyACM3");
}

}  // namespace
}  // namespace kelo::sim
