#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "host/drivers/linux/posix_process.h"
#include "host/drivers/linux/udev_driver_operations.h"
#include "tests/support/temp_folder.h"

namespace kelo {
namespace {

using host::ProcessEnd;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr const char* kRules = "SUBSYSTEM==\"usb\", TAG+=\"uaccess\"\n";

// Stands in for running pkexec: records the command line, answers as told.
struct RecordingRunner {
  std::vector<std::vector<std::string>> calls;
  std::expected<ProcessEnd, std::string> answer = ProcessEnd{};

  host::ProgramRunner runner() {
    return [this](const std::vector<std::string>& argv) {
      calls.push_back(argv);
      return answer;
    };
  }
};

class UdevDrivers : public testing::Test {
 protected:
  test::TempFolder temp;
  RecordingRunner pkexec;
  std::ostringstream out;

  host::UdevDriverSetup setup(bool as_root = false) {
    return {.shipped_rules = temp.path() / "bin" / "udev" / host::kUdevRulesFileName,
            .rules_folders = {temp.path() / "etc", temp.path() / "lib"},
            .install_destination = temp.path() / "etc" / host::kUdevRulesFileName,
            .running_as_root = as_root,
            .run = pkexec.runner(),
            .out = &out};
  }
  void ship_rules() { temp.write(std::filesystem::path("bin") / "udev" / host::kUdevRulesFileName, kRules); }
};

struct CheckCase {
  const char* installed_in;  // folder below the temporary one, or nullptr
  bool as_root;
  bool present;
  friend void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << (c.installed_in ? c.installed_in : "nowhere") << (c.as_root ? ", as root" : "");
  }
};

class UdevDriversCheck : public UdevDrivers, public testing::WithParamInterface<CheckCase> {};

TEST_P(UdevDriversCheck, FindsTheRulesInAnyRulesFolderOrTrustsRoot) {
  const auto& c = GetParam();
  if (c.installed_in != nullptr)
    temp.write(std::filesystem::path(c.installed_in) / host::kUdevRulesFileName, kRules);
  EXPECT_EQ(host::UdevDriverOperations(setup(c.as_root)).check_drivers(), c.present);
  EXPECT_TRUE(pkexec.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, UdevDriversCheck,
                         testing::Values(CheckCase{nullptr, false, false}, CheckCase{"etc", false, true},
                                         CheckCase{"lib", false, true}, CheckCase{"elsewhere", false, false},
                                         CheckCase{nullptr, true, true}));

TEST_F(UdevDrivers, MissingShippedRulesAreReportedWithTheirPathAndNothingRuns) {
  auto result = host::UdevDriverOperations(setup()).run_driver_installer();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "drivers installation file not found at path: " +
                                (temp.path() / "bin" / "udev" / host::kUdevRulesFileName).string());
  EXPECT_TRUE(pkexec.calls.empty());
}

TEST_F(UdevDrivers, InstallsThroughOnePkexecWithThePathsAsSeparateArguments) {
  ship_rules();
  auto s = setup();
  ASSERT_TRUE(host::UdevDriverOperations(s).run_driver_installer());
  ASSERT_EQ(pkexec.calls.size(), 1u);
  const auto& argv = pkexec.calls[0];
  ASSERT_GE(argv.size(), 4u);
  EXPECT_EQ(argv[0], "pkexec");
  EXPECT_EQ(argv[argv.size() - 2], s.shipped_rules.string());
  EXPECT_EQ(argv[argv.size() - 1], s.install_destination.string());
  for (std::size_t i = 0; i + 2 < argv.size(); ++i)
    EXPECT_THAT(argv[i], testing::Not(HasSubstr(temp.path().string())));
  EXPECT_EQ(out.str(), "pkexec exited with success\n");
}

struct FailureCase {
  std::expected<ProcessEnd, std::string> pkexec_answer;
  std::string error;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.error; }
};

class UdevDriversFailure : public UdevDrivers, public testing::WithParamInterface<FailureCase> {};

TEST_P(UdevDriversFailure, IsAnErrorTextAndNoSuccessLine) {
  ship_rules();
  pkexec.answer = GetParam().pkexec_answer;
  auto result = host::UdevDriverOperations(setup()).run_driver_installer();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), GetParam().error);
  EXPECT_EQ(out.str(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, UdevDriversFailure,
    testing::Values(
        FailureCase{std::unexpected(std::string("No such file or directory")),
                    "failed to start pkexec: No such file or directory"},
        FailureCase{ProcessEnd{ProcessEnd::Kind::Exited, 126},
                    "failed to start pkexec: the authentication dialog was dismissed"},
        FailureCase{ProcessEnd{ProcessEnd::Kind::Exited, 127}, "failed to start pkexec: not authorised"},
        FailureCase{ProcessEnd{ProcessEnd::Kind::Exited, 1}, "pkexec exited with status code: 1"}));

// The installation command for real, with pkexec replaced by env (which
// sets PATH to a folder holding a fake udevadm, as pkexec sets its own).
class UdevInstallScript : public UdevDrivers {
 protected:
  std::filesystem::path fake_bin;

  void SetUp() override {
    fake_bin = temp.path() / "fake-bin";
    write_udevadm(0);
  }
  void write_udevadm(int exit_code) {
    auto udevadm = temp.write(fake_bin / "udevadm",
                              "#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/udevadm.log\"\nexit " +
                                  std::to_string(exit_code) + "\n");
    std::filesystem::permissions(udevadm, std::filesystem::perms::owner_all);
  }
  host::UdevDriverSetup real_setup(const std::filesystem::path& shipped) {
    auto s = setup();
    s.shipped_rules = shipped;
    s.run = [this](std::vector<std::string> argv) {
      argv[0] = "PATH=" + fake_bin.string() + ":/usr/bin:/bin";
      argv.insert(argv.begin(), "env");
      return host::run_and_wait(argv);
    };
    return s;
  }
};

TEST_F(UdevInstallScript, CopiesTheFileReloadsAndReplaysEvenWithAHostileFolderName) {
  const std::filesystem::path odd = "it's \"odd\" $(touch pwned); `touch pwned2` & x";
  auto shipped = temp.write(odd / host::kUdevRulesFileName, kRules);
  std::filesystem::create_directories(temp.path() / "etc");
  auto s = real_setup(shipped);

  auto result = host::UdevDriverOperations(s).run_driver_installer();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(test::read_file(s.install_destination), kRules);
  struct stat info {};
  ASSERT_EQ(stat(s.install_destination.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  EXPECT_EQ(test::read_file(fake_bin / "udevadm.log"),
            "control --reload-rules\ntrigger --action=change --subsystem-match=usb --subsystem-match=tty\n");
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_FALSE(std::filesystem::exists(temp.path() / odd / "pwned"));
  EXPECT_TRUE(host::UdevDriverOperations(s).check_drivers().value());
}

TEST_F(UdevInstallScript, StopsWhenUdevadmFails) {
  write_udevadm(3);
  auto shipped = temp.write(host::kUdevRulesFileName, kRules);
  std::filesystem::create_directories(temp.path() / "etc");
  auto result = host::UdevDriverOperations(real_setup(shipped)).run_driver_installer();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "pkexec exited with status code: 3");
  EXPECT_EQ(test::read_file(fake_bin / "udevadm.log"), "control --reload-rules\n");
}

TEST_F(UdevInstallScript, StopsWhenTheFileCannotBeCopied) {
  auto shipped = temp.write(host::kUdevRulesFileName, kRules);  // and no "etc" folder to copy to
  auto result = host::UdevDriverOperations(real_setup(shipped)).run_driver_installer();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "pkexec exited with status code: 1");
  EXPECT_FALSE(std::filesystem::exists(fake_bin / "udevadm.log"));
}

TEST(UdevSystemSetup, FindsTheRulesShippedBesideTheExecutable) {
  // The test programs are built into the same folder as the application.
  auto setup = host::system_udev_driver_setup();
  EXPECT_TRUE(std::filesystem::is_regular_file(setup.shipped_rules)) << setup.shipped_rules;
  EXPECT_EQ(setup.install_destination, std::filesystem::path("/etc/udev/rules.d/60-kelo-vostrel.rules"));
  EXPECT_THAT(setup.rules_folders, ElementsAre("/etc/udev/rules.d", "/run/udev/rules.d",
                                               "/usr/lib/udev/rules.d", "/lib/udev/rules.d"));
}

}  // namespace
}  // namespace kelo
