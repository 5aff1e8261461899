/*
 * Checks the Linux driver operations, which look for a udev rules file and install it through
 * pkexec. The first fixture uses a runner that records the command line and starts nothing, so it
 * shows what would be run and how the answer is judged. The second puts scripts in place of pkexec
 * and udevadm and runs the installation command, so it shows what ends up on disk. The last test
 * reads the system setup without running it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "host/drivers/linux/posix_process.h"
#include "host/drivers/linux/udev_driver_operations.h"
#include "host/drivers/linux/udev_rules_text.h"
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
  // A default ProcessEnd has to stand for exit code 0, because the tests that leave it alone
  // expect success.
  std::expected<ProcessEnd, std::string> answer = ProcessEnd{};

  // The runner captures this, so the recorder must outlive the setups and operations that hold it.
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

  // The folders are named but not created, so a test that really installs must make etc first. The
  // install folder is also the first rules folder, which lets a later check find what was
  // installed. Root is a plain flag here, so that case needs no root rights.
  host::UdevDriverSetup setup(bool as_root = false) {
    return {.rules_text = kRules,
            .rules_folders = {temp.path() / "etc", temp.path() / "usr-local", temp.path() / "lib"},
            .install_folder = temp.path() / "etc",
            .pkexec = "/usr/bin/pkexec",
            .vendor_ids = {0x2341, 0x35d1},
            .running_as_root = as_root,
            .run = pkexec.runner(),
            .out = &out};
  }
  std::filesystem::path installed() const { return temp.path() / "etc" / host::kUdevRulesFileName; }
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
  // Comparing with a plain bool also demands that a value is present, so an error result fails the
  // test.
  EXPECT_EQ(host::UdevDriverOperations(setup(c.as_root)).check_drivers(), c.present);
  // A check must not start pkexec, which could bring up an authentication dialog.
  EXPECT_TRUE(pkexec.calls.empty());
}

// The folder called elsewhere is not among the rules folders, so a file there does not count. As
// root the answer is true with no file at all.
INSTANTIATE_TEST_SUITE_P(Table, UdevDriversCheck,
                         testing::Values(CheckCase{nullptr, false, false}, CheckCase{"etc", false, true},
                                         CheckCase{"usr-local", false, true}, CheckCase{"lib", false, true},
                                         CheckCase{"elsewhere", false, false},
                                         CheckCase{nullptr, true, true}));

TEST_F(UdevDrivers, InstallsThroughOnePkexecByItsPathWithTextAndPathsAsSeparateArguments) {
  ASSERT_TRUE(host::UdevDriverOperations(setup()).run_driver_installer());
  ASSERT_EQ(pkexec.calls.size(), 1u);
  const auto& argv = pkexec.calls[0];
  ASSERT_EQ(argv.size(), 10u);
  EXPECT_EQ(argv[0], "/usr/bin/pkexec");
  EXPECT_EQ(argv[1], "/bin/sh");
  // The script itself names no path of ours: they all follow it as arguments.
  EXPECT_THAT(argv[3], testing::Not(HasSubstr(temp.path().string())));
  // Positions 5 to 9 hold the data: rules text, folder, file name and the two vendor ids. The ids
  // are bare hexadecimal text, so 0x35d1 becomes 35d1.
  EXPECT_THAT(std::vector(argv.begin() + 5, argv.end()),
              ElementsAre(kRules, (temp.path() / "etc").string(), "60-kelo-vostrel.rules", "2341", "35d1"));
  EXPECT_EQ(out.str(), "pkexec exited with success\n");
}

struct FailureCase {
  std::expected<ProcessEnd, std::string> pkexec_answer;
  std::string error;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.error; }
};

class UdevDriversFailure : public UdevDrivers, public testing::WithParamInterface<FailureCase> {};

TEST_P(UdevDriversFailure, IsAnErrorTextAndNoSuccessLine) {
  pkexec.answer = GetParam().pkexec_answer;
  auto result = host::UdevDriverOperations(setup()).run_driver_installer();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), GetParam().error);
  EXPECT_EQ(out.str(), "");
}

// An error from the runner itself gets the same "failed to start pkexec" prefix as exit codes 126
// and 127. Exit code 1 is reported as a plain status.
INSTANTIATE_TEST_SUITE_P(
    Table, UdevDriversFailure,
    testing::Values(
        FailureCase{std::unexpected(std::string("No such file or directory")),
                    "failed to start pkexec: No such file or directory"},
        FailureCase{ProcessEnd{ProcessEnd::Kind::Exited, 126},
                    "failed to start pkexec: the authentication dialog was dismissed"},
        FailureCase{ProcessEnd{ProcessEnd::Kind::Exited, 127}, "failed to start pkexec: not authorised"},
        FailureCase{ProcessEnd{ProcessEnd::Kind::Exited, 1}, "pkexec exited with status code: 1"}));

// The installation command for real, with pkexec replaced by a script at
// its own path that runs the command with PATH set to a folder holding a
// fake udevadm, as pkexec sets a PATH of its own.
class UdevInstallScript : public UdevDrivers {
 protected:
  std::filesystem::path fake_bin;

  void SetUp() override {
    fake_bin = temp.path() / "fake-bin";
    // The fake folder comes first in PATH, so udevadm resolves to the script there while ordinary
    // tools are still found. exec hands on the exit status, and "$@" keeps each argument whole,
    // with its spaces and newlines.
    write_script(fake_bin / "pkexec", "PATH=\"" + fake_bin.string() + ":/usr/bin:/bin\" exec \"$@\"\n");
    write_udevadm(0);
  }
  // The path must lie below the temporary folder, because temp.write takes it relative to that.
  // The script is started by its path, so it needs the execute permission.
  void write_script(const std::filesystem::path& path, const std::string& body) {
    temp.write(path.lexically_relative(temp.path()), "#!/bin/sh\n" + body);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  // The fake appends its arguments as one line to a log beside itself, then exits with the given
  // code. A missing log therefore means that udevadm was not run.
  void write_udevadm(int exit_code) {
    write_script(fake_bin / "udevadm", "echo \"$*\" >> \"$(dirname \"$0\")/udevadm.log\"\nexit " +
                                           std::to_string(exit_code) + "\n");
  }
  host::UdevDriverSetup real_setup(std::string_view text = host::kUdevRulesText) {
    auto s = setup();
    s.rules_text = text;
    s.pkexec = fake_bin / "pkexec";
    // Replaces the recorder, so from here on the command line is really executed.
    s.run = &host::run_and_wait;
    return s;
  }
  // What the install folder holds besides the rules file: nothing.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    // The iterator throws when etc does not exist, so call this after the folder has been made.
    for (const auto& entry : std::filesystem::directory_iterator(temp.path() / "etc")) {
      if (entry.path().filename() != host::kUdevRulesFileName) names.push_back(entry.path().filename());
    }
    return names;
  }
};

TEST_F(UdevInstallScript, WritesTheCompiledTextNotAFileAUserCanChange) {
  // A user-writable rules file where the program used to take it from, and
  // in the current folder: neither is read.
  constexpr const char* kHostile = "RUN+=\"/bin/touch /tmp/kelo-pwned\"\n";
  temp.write(std::filesystem::path("bin") / "udev" / host::kUdevRulesFileName, kHostile);
  temp.write(std::filesystem::path("udev") / host::kUdevRulesFileName, kHostile);
  // The installation does not create this folder: without it the run ends with code 1.
  std::filesystem::create_directories(temp.path() / "etc");
  const auto s = real_setup();

  auto result = host::UdevDriverOperations(s).run_driver_installer();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(test::read_file(installed()), std::string(host::kUdevRulesText));
  // Together with the equality above, this says that the compiled rules hold no RUN, the udev key
  // that starts programs.
  EXPECT_EQ(test::read_file(installed()).find("RUN"), std::string::npos);
  struct stat info {};
  // lstat does not follow links, so a symbolic link at the destination would fail the regular-file
  // check.
  ASSERT_EQ(lstat(installed().c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  // Catches a temporary file left behind beside the rules.
  EXPECT_THAT(leftovers(), testing::IsEmpty());
  EXPECT_TRUE(host::UdevDriverOperations(s).check_drivers().value());
}

TEST_F(UdevInstallScript, ReloadsAndReplaysOnlyTheControllersVendors) {
  std::filesystem::create_directories(temp.path() / "etc");
  auto result = host::UdevDriverOperations(real_setup()).run_driver_installer();
  ASSERT_TRUE(result) << result.error();
  // The reload comes first, since events replayed before it would be handled under the old rules.
  // Each vendor then gets two triggers, one matching USB devices by attribute and one matching tty
  // devices by property.
  EXPECT_EQ(test::read_file(fake_bin / "udevadm.log"),
            "control --reload-rules\n"
            "trigger --action=change --subsystem-match=usb --attr-match=idVendor=2341\n"
            "trigger --action=change --subsystem-match=tty --property-match=ID_VENDOR_ID=2341\n"
            "trigger --action=change --subsystem-match=usb --attr-match=idVendor=35d1\n"
            "trigger --action=change --subsystem-match=tty --property-match=ID_VENDOR_ID=35d1\n");
}

TEST_F(UdevInstallScript, ReplacesALinkAtTheDestinationInsteadOfWritingThroughIt) {
  const auto secret = temp.write("secret", "root only\n");
  std::filesystem::create_directories(temp.path() / "etc");
  // Opening the destination for writing would follow this link and overwrite the secret file. The
  // checks below want the link gone and its target unchanged.
  std::filesystem::create_symlink(secret, installed());

  auto result = host::UdevDriverOperations(real_setup()).run_driver_installer();
  ASSERT_TRUE(result) << result.error();
  EXPECT_FALSE(std::filesystem::is_symlink(installed()));
  EXPECT_EQ(test::read_file(installed()), std::string(host::kUdevRulesText));
  EXPECT_EQ(test::read_file(secret), "root only\n");
}

TEST_F(UdevInstallScript, CarriesAnyTextAndFolderNameUnharmed) {
  // Quotes, substitutions, backslashes and percent signs would be altered if the text were pasted
  // into the script or used as a printf format. The two newlines at the end matter too, because a
  // shell command substitution strips them.
  const std::string text = "# it's \"odd\" $(touch pwned); `touch pwned2` & x\n\\n%s%d\n\n";
  const std::filesystem::path odd = "it's \"odd\" $(touch pwned); `touch pwned2` & x";
  std::filesystem::create_directories(temp.path() / odd);
  auto s = real_setup(text);
  s.install_folder = temp.path() / odd;

  auto result = host::UdevDriverOperations(s).run_driver_installer();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(test::read_file(temp.path() / odd / host::kUdevRulesFileName), text);
  // A substitution that was executed would have left this file in the current folder or in the
  // install folder.
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_FALSE(std::filesystem::exists(temp.path() / odd / "pwned"));
}

TEST_F(UdevInstallScript, StopsWhenUdevadmFails) {
  // Overwrites the succeeding script from SetUp. Code 3 must pass through the shell and the fake
  // pkexec into the error text, and the single log line shows that a failed reload stops the run
  // before the first trigger.
  write_udevadm(3);
  std::filesystem::create_directories(temp.path() / "etc");
  auto result = host::UdevDriverOperations(real_setup()).run_driver_installer();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "pkexec exited with status code: 3");
  EXPECT_EQ(test::read_file(fake_bin / "udevadm.log"), "control --reload-rules\n");
}

TEST_F(UdevInstallScript, StopsWhenTheFileCannotBeWritten) {
  // No destination folder.
  auto result = host::UdevDriverOperations(real_setup()).run_driver_installer();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "pkexec exited with status code: 1");
  // No log means that the failed write ended the script before it reached udevadm.
  EXPECT_FALSE(std::filesystem::exists(fake_bin / "udevadm.log"));
}

TEST(UdevSystemSetup, WritesTheCompiledRulesThroughSystemPkexecAndLooksInEveryUdevFolder) {
  auto setup = host::system_udev_driver_setup();
  EXPECT_EQ(setup.rules_text, host::kUdevRulesText);
  EXPECT_EQ(setup.pkexec, std::filesystem::path("/usr/bin/pkexec"));
  EXPECT_EQ(setup.install_folder, std::filesystem::path("/etc/udev/rules.d"));
  // The match is exact and ordered, so adding, dropping or moving a folder fails here. The install
  // folder is among them, so an installed file is found again.
  EXPECT_THAT(setup.rules_folders,
              ElementsAre("/etc/udev/rules.d", "/run/udev/rules.d", "/usr/local/lib/udev/rules.d",
                          "/usr/lib/udev/rules.d", "/lib/udev/rules.d"));
  EXPECT_THAT(setup.vendor_ids, ElementsAre(0x2341, 0x35d1));
}

}  // namespace
}  // namespace kelo
