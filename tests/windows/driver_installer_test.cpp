#include <gtest/gtest.h>

#include <sstream>

#include "host/drivers/windows/windows_driver_operations.h"
#include "tests/support/temp_folder.h"
#include "tests/windows/support/open_handles.h"
#include "tests/windows/support/windows_test_paths.h"

namespace kelo {
namespace {

// Relative to the local data folder; the error texts below spell out the same two steps, so they
// must change together.
const std::filesystem::path kDrivers = std::filesystem::path(L"KELO Vostrel Factory Reset") / L"drivers";

// A local application-data folder of the test's own.
class DriverInstaller : public testing::Test {
 protected:
  test::TempFolder local_app_data;
  std::ostringstream out;

  // The lambda keeps its own copy of `base`. The stream is the fixture's, so output of several
  // calls in one test adds up.
  std::expected<void, std::string> install(std::optional<std::filesystem::path> base) {
    host::WindowsDriverSetup setup;
    setup.local_app_data = [base] { return base; };
    setup.out = &out;
    return host::WindowsDriverOperations(std::move(setup)).run_driver_installer();
  }
  std::expected<void, std::string> install() { return install(local_app_data.path()); }

  std::filesystem::path drivers_folder() const { return local_app_data.path() / kDrivers; }
  std::filesystem::path installer() const { return drivers_folder() / L"dpinst-x64.exe"; }

  void place_installer(std::uint32_t exit_code) {
    std::filesystem::create_directories(drivers_folder());
    std::filesystem::copy_file(test::fake_program(L"dpinst-x64.exe"), installer());
    local_app_data.write(kDrivers / L"exit-code.txt", std::to_string(exit_code));
  }
  bool installer_ran() const { return std::filesystem::exists(drivers_folder() / L"ran.txt"); }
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

TEST_F(DriverInstaller, WithAnEmptyDriversFolderNamesTheInstaller) {
  std::filesystem::create_directories(drivers_folder());
  auto result = install();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            "drivers installation executable not found at path: " + local_app_data.path().string() +
                "\\KELO Vostrel Factory Reset\\drivers\\dpinst-x64.exe");
  // Progress text belongs to finished runs only; a refusal before the start writes nothing.
  EXPECT_EQ(out.str(), "");
}

TEST_F(DriverInstaller, WritesPathsAsUtf8) {
  // One two-byte and one three-byte character: U+00FC must come out as C3 BC and U+6587 as E6 96
  // 87. The folder is made, so only the drivers folder below it is missing.
  const std::filesystem::path user = local_app_data.path() / L"M\u00FCller \u6587";
  std::filesystem::create_directories(user);
  auto result = install(user);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "drivers directory not found at path: " + local_app_data.path().string() +
                                "\\M\xC3\xBCller \xE6\x96\x87\\KELO Vostrel Factory Reset\\drivers");
}

TEST_F(DriverInstaller, AnInstallerThatIsNoProgramFailsToStart) {
  // The file exists, so the search for the installer succeeds and the failure comes from starting
  // it.
  local_app_data.write(kDrivers / L"dpinst-x64.exe", "not a program");
  auto result = install();
  ASSERT_FALSE(result);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the system's own text open.
  EXPECT_EQ(result.error().rfind("failed to start dpinst: ", 0), 0u) << result.error();
  EXPECT_EQ(out.str(), "");
}

TEST_F(DriverInstaller, LeavesNoHandleOpenOnAnyPath) {
  ASSERT_GT(test::open_handle_count(), 0);
  EXPECT_LE(test::handles_left_by([&] { (void)install(); }), 1);  // no drivers folder
  // Exit code 2 takes the failing path after a real start; the rewrite to 0 further down takes the
  // successful one without copying the program again.
  place_installer(2);
  EXPECT_LE(test::handles_left_by([&] { (void)install(); }), 1);
  local_app_data.write(kDrivers / L"exit-code.txt", "0");
  EXPECT_LE(test::handles_left_by([&] { (void)install(); }), 1);
}

struct ExitCase {
  std::uint32_t exit_code;
  std::expected<void, std::string> result;
  std::string out;
  friend void PrintTo(const ExitCase& c, std::ostream* os) { *os << "exit code " << c.exit_code; }
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// beside the one from DriverInstaller.
class DriverInstallerExit : public DriverInstaller, public testing::WithParamInterface<ExitCase> {};

TEST_P(DriverInstallerExit, IsJudgedByTheInstallersExitCode) {
  place_installer(GetParam().exit_code);
  EXPECT_EQ(install(), GetParam().result);
  // Without this, a result made up without starting anything could pass.
  EXPECT_TRUE(installer_ran());
  EXPECT_EQ(out.str(), GetParam().out);
}

// 256 counts as success but its neighbour 257 does not. 0x80000100 shares its low bits with 256,
// so the whole value must be compared, and it must be printed unsigned, as 2147483904.
INSTANTIATE_TEST_SUITE_P(
    Table, DriverInstallerExit,
    testing::Values(ExitCase{0, {}, "dpinst exited with success\n"},
                    ExitCase{256, {}, "dpinst exited with code 256 so driver installation is ok\n"},
                    ExitCase{2, std::unexpected(std::string("dpinst exited with status code: 2")), ""},
                    ExitCase{257, std::unexpected(std::string("dpinst exited with status code: 257")), ""},
                    ExitCase{0x80000100,
                             std::unexpected(std::string("dpinst exited with status code: 2147483904")),
                             ""}));

}  // namespace
}  // namespace kelo
