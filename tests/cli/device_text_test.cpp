// What kelo-reset prints of a controller whose USB serial number carries
// control characters: its text output (the found line, the --list table,
// the closing table of --all) shows them replaced, so the controller
// cannot set the terminal's title or erase lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/output/text_reporter.h"
#include "cli/reset_command.h"
#include "sim/in_process/test_rig.h"
#include "sim/model/firmware_image.h"
#include "tests/support/captured_file.h"
#include "tests/cli/scripted_terminal.h"
#include "tests/support/fixed_drivers.h"
#include "tests/support/resource_dir.h"

namespace kelo::cli {
namespace {

// Sets the terminal's title to "owned", then erases the line; DEL and a C1 CSI.
const std::string kHostileSerial =
    "KV\x1B]0;owned\x07\x1B[2K\x7F\xC2\x9B"
    "1m";
const std::string kReplaced = "\xEF\xBF\xBD";
const std::string kShownSerial =
    "KV" + kReplaced + "]0;owned" + kReplaced + kReplaced + "[2K" + kReplaced + kReplaced + "1m";

// The first control byte other than the line end, or npos.
std::size_t first_control(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return i;
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return i;
  }
  return std::string::npos;
}

class DeviceTextTest : public testing::Test {
 protected:
  DeviceTextTest() {
    resources.write("firmware/setup.bin", sim::make_sample_image(sim::ImageKind::Setup, 20 * 1024));
    resources.write("firmware/program.bin", sim::make_sample_image(sim::ImageKind::Program, 30 * 1024));
    sim::ControllerConfig config;
    config.serial_number = kHostileSerial;
    config.setup = sim::SetupScenario::standard();
    rig.add_controller(config);
  }

  std::string run(const CliOptions& options) {
    TextReporter reporter(output.file(), false);
    CommandContext context{
        {rig.serial, rig.usb, rig.clock, resources.path()}, drivers, person, reporter, output.file()};
    run_command(options, context);
    return output.text();
  }

  test::ResourceDir resources;
  sim::TestRig rig;
  test::FixedDrivers drivers{true};
  test::ScriptedTerminal person;
  test::CapturedFile output;
};

TEST_F(DeviceTextTest, TheListShowsTheSerialWithoutItsControlCharacters) {
  const std::string text = run({.list = true});
  EXPECT_EQ(first_control(text), std::string::npos) << text;
  EXPECT_NE(text.find(kShownSerial), std::string::npos) << text;
}

TEST_F(DeviceTextTest, AResetOfAllShowsTheSerialWithoutItsControlCharacters) {
  const std::string text = run({.all = true, .yes = true});
  EXPECT_EQ(first_control(text), std::string::npos) << text;
  EXPECT_NE(text.find("serial " + kShownSerial + "  normal mode"), std::string::npos) << text;  // found
  EXPECT_NE(text.find(kShownSerial + "  done"), std::string::npos) << text;  // the closing table
}

}  // namespace
}  // namespace kelo::cli
