// kelo-reset's answers before any controller is touched: a confirmation
// refused, a --port that names no controller. Each says so, changes no
// flash, and has an exit status of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/exit_status.h"
#include "cli/output/text_reporter.h"
#include "cli/reset_command.h"
#include "sim/in_process/test_rig.h"
#include "sim/model/firmware_image.h"
#include "tests/cli/scripted_terminal.h"
#include "tests/support/captured_file.h"
#include "tests/support/fixed_drivers.h"
#include "tests/support/resource_dir.h"

namespace kelo::cli {
namespace {

struct RefusalCase {
  const char* name;
  CliOptions options;
  // The person's reply if asked. It is true in the row about a port, so a refusal there cannot
  // come from the confirmation.
  bool answer;
  int status;
  const char* said;
};

class CommandRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(CommandRefusal, SaysWhyAndLeavesEveryFlashAsItWas) {
  const auto& params = GetParam();
  test::ResourceDir resources;
  // Both images and a controller are in place, so that a missing file or an empty bus is not what
  // stops the reset.
  resources.write("firmware/setup.bin", sim::make_sample_image(sim::ImageKind::Setup, 20 * 1024));
  resources.write("firmware/program.bin", sim::make_sample_image(sim::ImageKind::Program, 30 * 1024));
  sim::TestRig rig;
  sim::ControllerConfig config;
  config.serial_number = "KV-000001";
  rig.add_controller(config);
  const auto before = rig.controller().flash();
  test::CapturedFile output;
  TextReporter reporter(output.file(), false);
  test::FixedDrivers drivers{true};
  test::ScriptedTerminal person({.can_ask = true, .answer = params.answer});
  // The reporter and the command write to the same captured file, so the expected text may come
  // from either.
  CommandContext context{
      {rig.serial, rig.usb, rig.clock, resources.path()}, drivers, person, reporter, output.file()};

  EXPECT_EQ(run_command(params.options, context), params.status);
  EXPECT_NE(output.text().find(params.said), std::string::npos) << output.text();
  EXPECT_EQ(rig.controller().flash(), before);
  EXPECT_TRUE(rig.all_released());
}

// The texts are parts of the output. The last one names the controller that the test adds, so it
// has to change with the serial number set there; it stops after "USB " and leaves the path open.
// Its status differs from that of a refused confirmation, which the first two rows expect both for
// one controller and for --all.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandRefusal,
    testing::Values(
        RefusalCase{"NotConfirmed", {}, false, kExitNotConfirmed, "not confirmed: nothing was changed"},
        RefusalCase{"NotConfirmedForAll", {.all = true}, false, kExitNotConfirmed, "not confirmed"},
        RefusalCase{"PortOfNoController",
                    {.yes = true, .port = "/dev/ttyACM9"},
                    true,
                    kExitNoController,
                    "no controller found: no controller on /dev/ttyACM9; attached: /dev/ttyACM0 (serial "
                    "KV-000001, normal mode, USB "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelo::cli
