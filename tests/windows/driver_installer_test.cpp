/*
 * Runs the driver installation step against a fake pnputil.exe and checks its result, its output
 * and what the fake recorded. The fixture hands the program, the local data folder and the output
 * stream to WindowsDriverOperations, so the machine's own pnputil and folders stay out of it.
 * Before a run, place_package puts down the package to install and the exit code the fake is to
 * return; after it, pnputil_run reads the record the fake left beside itself. The parameterized
 * suite at the end covers how exit codes are judged.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/drivers/windows/windows_driver_operations.h"
#include "tests/support/temp_folder.h"
#include "tests/windows/support/open_handles.h"
#include "tests/windows/support/windows_test_paths.h"

namespace kelo {
namespace {

// Relative, so that it can be put below whichever local data folder a test chooses.
const std::filesystem::path kDrivers = std::filesystem::path(L"KELO Vostrel Factory Reset") / L"drivers";

// A file that is not there gives an empty list, which is how a test sees that pnputil never ran.
// The fake ends each line with a bare '\n' in binary mode, so its five lines come back as five.
std::vector<std::string> lines_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The fake records paths in UTF-8. Windows would read a plain char string in the narrow code page,
// so the bytes go through char8_t to keep letters beyond ASCII.
std::filesystem::path from_utf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// A local application-data folder of the test's own, and a fake pnputil in
// a folder of its own that stands for the system folder.
class DriverInstaller : public testing::Test {
 protected:
  // The fake writes beside itself and reads its exit code from there, so each test gets its own
  // copy instead of sharing the one in the build folder.
  DriverInstaller() { std::filesystem::copy_file(test::fake_program(L"pnputil.exe"), pnputil()); }

  test::TempFolder local_app_data;
  test::TempFolder system_folder;
  std::ostringstream out;

  // A base of nullopt plays a system that cannot name its local data folder. Each call makes new
  // operations; between calls only the folders and the output stream carry over.
  std::expected<void, std::string> install(std::optional<std::filesystem::path> base,
                                           const std::filesystem::path& program) {
    host::WindowsDriverSetup setup;
    setup.pnputil = program;
    // Holds its own copy of base, since the setup is moved into the operations.
    setup.local_app_data = [base] { return base; };
    setup.out = &out;
    return host::WindowsDriverOperations(std::move(setup)).run_driver_installer();
  }
  std::expected<void, std::string> install(std::optional<std::filesystem::path> base) {
    return install(std::move(base), pnputil());
  }
  std::expected<void, std::string> install() { return install(local_app_data.path()); }

  std::filesystem::path pnputil() const { return system_folder.path() / L"pnputil.exe"; }
  std::filesystem::path drivers_folder() const { return local_app_data.path() / kDrivers; }
  std::filesystem::path package() const { return drivers_folder() / L"mimsy.inf"; }

  // The code travels as decimal text: 0x80000100 is written as 2147483904 and turned back into a
  // number by the fake. A second call overwrites both files.
  void place_package(std::uint32_t exit_code) {
    local_app_data.write(kDrivers / L"mimsy.inf", "[Version]\r\nSignature=\"$Windows NT$\"\r\n");
    system_folder.write(L"add-exit-code.txt", std::to_string(exit_code));
  }
  // What the fake pnputil wrote when it was asked to add a package.
  std::vector<std::string> pnputil_run() const { return lines_of(system_folder.path() / L"add-driver.txt"); }
};

TEST_F(DriverInstaller, WithoutALocalDataFolder) {
  EXPECT_EQ(install(std::nullopt), std::unexpected(std::string("could not access local data directory")));
}

TEST_F(DriverInstaller, WithoutTheProductFolderNamesTheDriversFolder) {
  auto result = install();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "drivers directory not found at path: " + local_app_data.path().string() +
                                "\\KELO Vostrel Factory Reset\\drivers");
}

// The folder is there but the package is not: the error names the file, and pnputil must not have
// been started.
TEST_F(DriverInstaller, WithAnEmptyDriversFolderNamesThePackage) {
  std::filesystem::create_directories(drivers_folder());
  auto result = install();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "driver package not found at path: " + local_app_data.path().string() +
                                "\\KELO Vostrel Factory Reset\\drivers\\mimsy.inf");
  EXPECT_TRUE(pnputil_run().empty());
  EXPECT_EQ(out.str(), "");
}

// The drivers folder is left out on purpose, so that the error has to quote the path: ü must
// appear as the bytes C3 BC and 文 as E6 96 87.
TEST_F(DriverInstaller, WritesPathsAsUtf8) {
  const std::filesystem::path user = local_app_data.path() / L"M\u00FCller \u6587";
  std::filesystem::create_directories(user);
  auto result = install(user);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "drivers directory not found at path: " + local_app_data.path().string() +
                                "\\M\xC3\xBCller \xE6\x96\x87\\KELO Vostrel Factory Reset\\drivers");
}

TEST_F(DriverInstaller, APnputilThatIsNoProgramFailsToStart) {
  // With the package in place the run gets past the checks on the folders and reaches the start of
  // the program.
  place_package(0);
  const auto not_a_program = system_folder.write(L"not-a-program.exe", "not a program");
  auto result = install(local_app_data.path(), not_a_program);
  ASSERT_FALSE(result);
  // rfind from position 0 tests for a prefix; the system's reason after it is not pinned down.
  EXPECT_EQ(result.error().rfind("failed to start pnputil: ", 0), 0u) << result.error();
  EXPECT_EQ(out.str(), "");
}

// The elevated step starts the system folder's pnputil, in the system
// folder, with the package's path as its only data from the drivers
// folder. An installer program left in the drivers folder (which the
// user can write) is never run.
TEST_F(DriverInstaller, RunsTheSystemFoldersPnputilAndNothingFromTheDriversFolder) {
  place_package(0);
  std::filesystem::copy_file(test::fake_program(L"dpinst-x64.exe"), drivers_folder() / L"dpinst-x64.exe");
  ASSERT_TRUE(install());

  const auto run = pnputil_run();
  // Program, working folder and three arguments; the checks below index into this list.
  ASSERT_EQ(run.size(), 5u) << "pnputil was not run with /add-driver <package> /install";
  // Compares the files themselves, so another spelling of the same path passes.
  EXPECT_TRUE(std::filesystem::equivalent(from_utf8(run[0]), pnputil())) << run[0];
  EXPECT_TRUE(std::filesystem::equivalent(from_utf8(run[1]), system_folder.path())) << run[1];
  EXPECT_EQ(run[2], "/add-driver");
  EXPECT_TRUE(std::filesystem::equivalent(from_utf8(run[3]), package())) << run[3];
  EXPECT_EQ(run[4], "/install");
  // That program writes ran.txt before it looks at its arguments, so any start at all would show.
  EXPECT_FALSE(std::filesystem::exists(drivers_folder() / L"ran.txt")) << "the drivers folder's program ran";
}

// If the path were split at its blanks, the fake would count more than three arguments, exit with
// 3 and leave no record.
TEST_F(DriverInstaller, APackagePathWithBlanksAndLettersBeyondAsciiArrivesWhole) {
  const std::filesystem::path user = local_app_data.path() / L"M\u00FCller \u6587";
  std::filesystem::create_directories(user / kDrivers);
  std::ofstream(user / kDrivers / L"mimsy.inf") << "[Version]\r\n";
  ASSERT_TRUE(install(user));
  const auto run = pnputil_run();
  ASSERT_EQ(run.size(), 5u);
  EXPECT_TRUE(std::filesystem::equivalent(from_utf8(run[3]), user / kDrivers / L"mimsy.inf")) << run[3];
}

TEST_F(DriverInstaller, LeavesNoHandleOpenOnAnyPath) {
  // A count stuck at zero would let the checks below pass without testing anything.
  ASSERT_GT(test::open_handle_count(), 0);
  EXPECT_LE(test::handles_left_by([&] { (void)install(); }), 1);  // no drivers folder
  // Now the program does run, and fails with code 2; after that the same package succeeds. Each
  // way out of the installer has handles of its own to close.
  place_package(2);
  EXPECT_LE(test::handles_left_by([&] { (void)install(); }), 1);
  system_folder.write(L"add-exit-code.txt", "0");
  EXPECT_LE(test::handles_left_by([&] { (void)install(); }), 1);
}

struct ExitCase {
  std::uint32_t exit_code;
  std::expected<void, std::string> result;
  std::string out;
  // GoogleTest finds this by the argument's type and uses it to show the parameter; without it the
  // struct would be printed as raw bytes.
  friend void PrintTo(const ExitCase& c, std::ostream* os) { *os << "exit code " << c.exit_code; }
};

class DriverInstallerExit : public DriverInstaller, public testing::WithParamInterface<ExitCase> {};

TEST_P(DriverInstallerExit, IsJudgedByPnputilsExitCode) {
  place_package(GetParam().exit_code);
  EXPECT_EQ(install(), GetParam().result);
  // The fake writes its record before it exits, so the five lines are there for failing codes too.
  EXPECT_EQ(pnputil_run().size(), 5u);
  EXPECT_EQ(out.str(), GetParam().out);
}

// 259 and 3010 count as success though they are not zero. 256 has an all-zero low byte, so a code
// cut to eight bits would pass for success; 0x80000100 must be printed unsigned, not as a negative
// number.
INSTANTIATE_TEST_SUITE_P(
    Table, DriverInstallerExit,
    testing::Values(
        ExitCase{0, {}, "pnputil exited with success\n"},
        ExitCase{259,
                 {},
                 "pnputil exited with code 259 so driver installation is ok (no attached device took the "
                 "driver)\n"},
        ExitCase{
            3010,
            {},
            "pnputil exited with code 3010 so driver installation is ok (the system asks for a restart)\n"},
        ExitCase{2, std::unexpected(std::string("pnputil exited with status code: 2")), ""},
        ExitCase{256, std::unexpected(std::string("pnputil exited with status code: 256")), ""},
        ExitCase{0x80000100, std::unexpected(std::string("pnputil exited with status code: 2147483904")),
                 ""}));

}  // namespace
}  // namespace kelo
