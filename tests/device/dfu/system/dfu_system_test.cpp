// Boot-mode entry and flash_image through the production bindings
// (libserialport, libusb, the steady clock) against the emulated controller
// under umockdev: dfu_probe run by kelo-sim.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "tests/support/build_paths.h"

namespace {

using testing::HasSubstr;

constexpr std::size_t kFlashSize = 1024 * 1024;      // 0x08000000 to 0x08100000
constexpr std::size_t kApplicationOffset = 0x40000;  // 0x08040000

// An exit code of -1 means that the command could not be started.
struct Run {
  int exit_code = -1;
  std::string output;
};

// Runs the command line in a shell and collects stdout and stderr together, so the probe's
// messages and those of the simulator end up in one text.
Run run(const std::string& command_line) {
  Run result;
  FILE* pipe = popen((command_line + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer;
  std::size_t count = 0;
  // The pipe is read to its end before pclose waits for the child; the other way round, a child
  // blocked on a full pipe would never exit.
  while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    result.output.append(buffer.data(), count);
  const int status = pclose(pipe);
  // Death by a signal is mapped as shells do it: signal 9 gives 128 + 9 = 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// A file that cannot be opened gives an empty vector, which the size checks in the test then
// report.
std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string bin(const std::string& program) { return kelo::test::bin_dir() + "/" + program; }
const std::string kResources = kelo::test::source_dir() + "/resources";

struct SystemCase {
  const char* name;
  const char* scenario;
  // It is placed between single quotes on the command line, so it must not contain one itself.
  std::string script;  // run by sh under kelo-sim
  const char* image;   // expected at 0x08040000 afterwards; nullptr: the flash is not checked
  std::vector<std::string> expected_output;
};

void PrintTo(const SystemCase& c, std::ostream* os) { *os << c.name; }

class DfuUnderKeloSim : public testing::TestWithParam<SystemCase> {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    folder_ = std::filesystem::temp_directory_path() / ("kelo-dfu-system-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    // With an error code, a folder that cannot be removed neither throws nor fails the test.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::filesystem::path folder_;
};

TEST_P(DfuUnderKeloSim, RunsAgainstTheEmulatedController) {
  const SystemCase& c = GetParam();
  const auto dump = folder_ / "flash.bin";
  // The quotes hand the script to the inner sh whole, so a "&&" in it joins commands under
  // kelo-sim instead of ending the outer command. A run that hangs is stopped by timeout after 120
  // s.
  const auto result = run("KELO_SIM_TIME_SCALE=0.2 timeout 120 " + bin("kelo-sim") + " --scenario " +
                          c.scenario + " --flash-dump " + dump.string() + " -- sh -c '" + c.script + "'");
  for (const auto& expected : c.expected_output) EXPECT_THAT(result.output, HasSubstr(expected));
  // Cases that expect an error are judged by their output alone; their exit code is not checked.
  if (c.image == nullptr) return;
  ASSERT_EQ(result.exit_code, 0) << result.output;

  const auto flash = read_file(dump);
  const auto image = read_file(kResources + "/" + c.image);
  // The iterator arithmetic below relies on this size. An empty image has to be ruled out as well,
  // because std::equal on an empty range is true.
  ASSERT_EQ(flash.size(), kFlashSize);
  ASSERT_FALSE(image.empty());
  EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin() + kApplicationOffset))
      << "the flash does not hold " << c.image << " at 0x08040000";
  // 0xFF is what erased flash reads as, so another value in these first 256 KiB means that
  // something was written there.
  EXPECT_TRUE(std::all_of(flash.begin(), flash.begin() + kApplicationOffset, [](auto b) {
    return b == 0xFF;
  })) << "something below 0x08040000 was touched";
}

// These strings are built at program start in the order they are written, so they must stay below
// kResources.
const std::string kProbe = bin("dfu_probe");
const std::string kFlashSetup = kProbe + " flash " + kResources + " firmware/setup.bin";
const std::string kFlashProgram = kProbe + " flash " + kResources + " firmware/program.bin";

INSTANTIATE_TEST_SUITE_P(
    Scenarios, DfuUnderKeloSim,
    testing::Values(
        SystemCase{"FlashIntoTheBootLoader", "boot", kFlashSetup, "firmware/setup.bin", {"ok"}},
        // The touch at 1200 baud, the boot loader's port, then the download.
        SystemCase{"TouchThenFlash",
                   "normal",
                   kProbe + " touch /dev/ttyACM0 && " + kFlashProgram,
                   "firmware/program.bin",
                   {"ok /dev/ttyACM1"}},
        // A plain DFU boot loader that needs a USB reset; after it the
        // controller starts what it was given and shows up in normal mode.
        SystemCase{"PlainDfuWithReset",
                   "plain-dfu",
                   kProbe + " touch /dev/ttyACM0 && " + kFlashSetup + " && " + bin("kelo_sim_serial_probe") +
                       " wait-normal 5000",
                   "firmware/setup.bin",
                   {"ok /dev/ttyACM1"}},
        SystemCase{"MissingImage",
                   "boot",
                   kProbe + " flash " + kResources + " firmware/none.bin",
                   nullptr,
                   {"error FileNotFound"}},
        SystemCase{"NoSuchPort", "normal", kProbe + " touch /dev/ttyACM7", nullptr, {"error Disconnected"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
