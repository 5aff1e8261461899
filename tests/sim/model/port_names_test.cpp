// The names a controller's serial ports are listed under, and the new ones
// it takes when it comes back as another device (a rename).
#include <gtest/gtest.h>

#include <functional>

#include "tests/sim/model/scripted_host.h"

namespace kelo::sim {
namespace {

using device::SerialFailure;

// Follows the /dev/ttyACM names of emulated controllers through touches, replugging and renames. A
// controller holds a pair of names, the first for its running image and the second for its boot
// loader, and a rename gives it a fresh pair when it next appears on the bus. Each table case arms
// a controller, acts on it and compares the final mode and port, while the last test adds a second
// controller to check for collisions. The helpers advance bench time far enough for the controller
// to be listed again.
void replug(TestRig& bench, Controller& controller) {
  controller.unplug();
  bench.run_for(milliseconds{100});
  controller.replug();
  bench.run_for(milliseconds{1000});
}

void touch(TestRig& bench, const std::string& port) {
  // A failed ASSERT leaves only this helper, not the test that called it, so the caller's later
  // steps and checks still run.
  ASSERT_TRUE(test::touch(bench, port));
  bench.run_for(milliseconds{1500});
}

struct RenameCase {
  std::string name;
  // Runs before act, so a rename or fault is already in place when the controller is touched or
  // unplugged.
  std::function<void(Controller&)> arm;
  std::function<void(TestRig&, Controller&)> act;
  Mode mode;
  std::string port;  // where it is listed at the end
};

class PortNames : public testing::TestWithParam<RenameCase> {};

TEST_P(PortNames, AreNewFromTheAppearanceAfterARename) {
  const auto& c = GetParam();
  TestRig bench;
  auto& controller = bench.add_controller();  // /dev/ttyACM0, boot loader /dev/ttyACM1
  c.arm(controller);

  c.act(bench, controller);

  EXPECT_EQ(controller.mode(), c.mode);
  EXPECT_EQ(controller.port_name(), c.port);
  const auto ports = bench.serial.list_ports();
  ASSERT_TRUE(ports);
  // Exactly one entry means the old name has gone and the pair's other name is not listed
  // alongside.
  ASSERT_EQ(ports->size(), 1u);
  EXPECT_EQ(ports->front().name, c.port);
  EXPECT_TRUE(bench.all_released());
}

const auto kNoFault = [](Controller&) {};
const auto kRename = [](Controller& c) { c.rename_at_next_appearance(); };
const auto kRenameAtTouch = [](Controller& c) { c.add_phase_fault({Phase::Touch, 1, FaultAction::Rename}); };

// With ttyACM0 and ttyACM1 as the first pair, a rename leads to ttyACM2 and ttyACM3. In
// BootLoaderLaterKeepsItsNewName the replug brings the controller up as ttyACM2 and the touch then
// takes it to ttyACM3. In OnlyTheNextAppearanceIsRenamed the touch already lands on ttyACM3, and
// the replug returns to ttyACM2 without moving on to a third pair.
INSTANTIATE_TEST_SUITE_P(
    Appearances, PortNames,
    testing::Values(RenameCase{"ReplugKeepsTheName", kNoFault, replug, Mode::Normal, "/dev/ttyACM0"},
                    RenameCase{"ReplugAfterARename", kRename, replug, Mode::Normal, "/dev/ttyACM2"},
                    RenameCase{"ARenameWaitsForTheNextAppearance", kRename,
                               [](TestRig& bench, Controller&) { bench.run_for(milliseconds{5000}); },
                               Mode::Normal, "/dev/ttyACM0"},
                    RenameCase{"BootLoaderAfterATouch", kNoFault,
                               [](TestRig& bench, Controller&) { touch(bench, "/dev/ttyACM0"); },
                               Mode::BootLoader, "/dev/ttyACM1"},
                    RenameCase{"BootLoaderAfterARenamingTouch", kRenameAtTouch,
                               [](TestRig& bench, Controller&) { touch(bench, "/dev/ttyACM0"); },
                               Mode::BootLoader, "/dev/ttyACM3"},
                    RenameCase{"BootLoaderLaterKeepsItsNewName", kRename,
                               [](TestRig& bench, Controller& controller) {
                                 replug(bench, controller);
                                 touch(bench, "/dev/ttyACM2");
                               },
                               Mode::BootLoader, "/dev/ttyACM3"},
                    RenameCase{"OnlyTheNextAppearanceIsRenamed", kRenameAtTouch,
                               [](TestRig& bench, Controller& controller) {
                                 touch(bench, "/dev/ttyACM0");
                                 replug(bench, controller);
                               },
                               Mode::Normal, "/dev/ttyACM2"},
                    RenameCase{"BackFromAPulledCableUnderANewName",
                               [](Controller& c) {
                                 // The rename and the disappearance are set for the same point of
                                 // the download, so the controller returns under its new pair.
                                 c.add_phase_fault({Phase::DataBlock, 3, FaultAction::Rename});
                                 c.add_vanish({Phase::DataBlock, 3, milliseconds{1000}});
                               },
                               [](TestRig& bench, Controller&) {
                                 touch(bench, "/dev/ttyACM0");
                                 const auto written =
                                     test::download(bench, make_sample_image(ImageKind::Setup, 20000));
                                 ASSERT_FALSE(written);
                                 EXPECT_EQ(written.error(), "block");
                                 // The controller is away for 1000 ms, and the remaining 500 ms
                                 // let it start up and be listed.
                                 bench.run_for(milliseconds{1500});
                               },
                               Mode::Normal, "/dev/ttyACM2"}),
    [](const auto& info) { return info.param.name; });

TEST(PortNames, ANewNameIsNoOtherPortsAndTheOldOneIsGone) {
  TestRig bench;
  auto& first = bench.add_controller();   // /dev/ttyACM0, /dev/ttyACM1
  auto& second = bench.add_controller();  // /dev/ttyACM2, /dev/ttyACM3
  // The next pair, ttyACM2 and ttyACM3, belongs to the second controller, so the first has to move
  // on to ttyACM4.
  first.rename_at_next_appearance();

  replug(bench, first);

  EXPECT_EQ(first.port_name(), "/dev/ttyACM4");
  EXPECT_EQ(second.port_name(), "/dev/ttyACM2");
  EXPECT_EQ(bench.serial.open("/dev/ttyACM0", test::kStatusLine).error(), SerialFailure::NoSuchPort);
  auto port = bench.serial.open("/dev/ttyACM4", test::kStatusLine);
  ASSERT_TRUE(port);
  // Closes the port held inside the result, which would otherwise still count as open in the check
  // below.
  port->reset();
  EXPECT_TRUE(bench.all_released());
}

}  // namespace
}  // namespace kelo::sim
