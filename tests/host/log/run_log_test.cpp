// The run log's file: where it goes, how its lines read, which files are
// kept, and a folder that cannot be written.
#include <gtest/gtest.h>

#include <fstream>

#include "host/commands/device_records_json.h"
#include "host/log/run_log.h"
#include "tests/support/temp_folder.h"

namespace kelo::host {
namespace {

using namespace std::chrono_literals;

// 2026-12-14T11:40:01.123Z
const std::chrono::system_clock::time_point kStart{1797248401123ms};

// Every reading gives the same instant, so file names and line stamps can be compared as whole
// strings.
WallClock fixed_clock() {
  return [] { return kStart; };
}

std::vector<std::string> lines_of(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Gives bare file names in sorted order. A directory iterator promises no order, so without the
// sort the comparisons would depend on the file system.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(RunLog, OneFileNamedAfterTheStartWithStampedLines) {
  test::TempFolder state;
  // Neither of these two folders is made by the test, so opening the log has to create the whole
  // path.
  const auto folder = state.path() / "kelo-factory-reset" / "logs";
  auto log = RunLog::open(folder, fixed_clock());
  // Stops the test here when no file was opened, before the path is dereferenced below.
  ASSERT_TRUE(log->path());
  EXPECT_EQ(log->path()->filename(), "run-20261214T114001.123Z.log");
  log->line("start", "KELO Vostrel Factory Reset 2.0.0 on Linux");
  log->note("status link open on /dev/ttyACM0");
  // The line break inside the message comes out as a space, so one entry stays one line and each
  // line of the file starts with a stamp.
  log->failure("device answered errWRITE in dfuERROR\nwhile writing 0x08060000");
  EXPECT_EQ(
      lines_of(*log->path()),
      (std::vector<std::string>{
          "2026-12-14T11:40:01.123Z start: KELO Vostrel Factory Reset 2.0.0 on Linux",
          "2026-12-14T11:40:01.123Z note: status link open on /dev/ttyACM0",
          "2026-12-14T11:40:01.123Z failure: device answered errWRITE in dfuERROR while writing 0x08060000",
      }));
}

TEST(RunLog, TheUsersHomeFolderShowsAsATilde) {
  test::TempFolder state;
  auto log = RunLog::open(state.path(), fixed_clock());
  ASSERT_TRUE(log->path());
  // Given with a slash at its end, yet the slash after the folder stays in the output:
  // /home/alice/x becomes ~/x. Both mentions in one message are replaced. The match must end at a
  // folder boundary, or /home/alicetta would turn into ~tta.
  log->hide_folder("/home/alice/");
  log->failure("the page bridge is missing: /home/alice/kelo/webkit-extension and /home/alice/x");
  log->note("/home/alicetta stays");
  EXPECT_EQ(
      lines_of(*log->path()),
      (std::vector<std::string>{
          "2026-12-14T11:40:01.123Z failure: the page bridge is missing: ~/kelo/webkit-extension and ~/x",
          "2026-12-14T11:40:01.123Z note: /home/alicetta stays",
      }));
}

// The name has only millisecond precision, so with a stopped clock both runs start from the same
// name. The second has to pick another one instead of writing into the first run's file.
TEST(RunLog, TwoRunsInTheSameMillisecondGetTwoFiles) {
  test::TempFolder state;
  auto first = RunLog::open(state.path(), fixed_clock());
  auto second = RunLog::open(state.path(), fixed_clock());
  ASSERT_TRUE(first->path() && second->path());
  EXPECT_NE(*first->path(), *second->path());
}

TEST(RunLog, KeepsTheTenNewestRunLogsAndNothingElseIsTouched) {
  test::TempFolder state;
  // Twelve old logs and the new one make thirteen. The new log counts towards the ten, so nine old
  // ones stay, days 4 to 12, and days 1 to 3 are deleted.
  for (int day = 1; day <= 12; ++day) {
    char name[64];
    std::snprintf(name, sizeof name, "run-202612%02dT090000.000Z.log", day);
    state.write(name, "old run\n");
  }
  // Does not have the name of a run log, so it is neither counted nor deleted.
  state.write("notes.txt", "the user's own file\n");
  auto log = RunLog::open(state.path(), fixed_clock());
  ASSERT_TRUE(log->path());

  const auto names = names_in(state.path());
  std::vector<std::string> expected{"notes.txt"};
  for (int day = 4; day <= 12; ++day) {
    char name[64];
    std::snprintf(name, sizeof name, "run-202612%02dT090000.000Z.log", day);
    expected.push_back(name);
  }
  expected.push_back("run-20261214T114001.123Z.log");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

TEST(RunLog, WithoutAWritableFolderKeepsNothingAndGoesOn) {
  test::TempFolder state;
  // A regular file in the place of a parent folder makes creating "taken/logs" fail on every
  // system, even for a user whom permissions would not stop.
  const auto not_a_folder = state.write("taken", "a file where the folder should be");
  // Two ways to have no log: no folder is known at all, or the folder cannot be made. Both still
  // give a log object that callers can use without a check.
  for (const std::optional<std::filesystem::path>& folder :
       {std::optional<std::filesystem::path>{}, std::optional(not_a_folder / "logs")}) {
    auto log = RunLog::open(folder, fixed_clock());
    EXPECT_FALSE(log->path());
    log->line("start", "still running");
    log->failure("nowhere to write this");
  }
  // The failed attempts leave nothing behind, neither a partial folder nor a log elsewhere in the
  // state folder.
  EXPECT_EQ(names_in(state.path()), std::vector<std::string>{"taken"});
}

TEST(RunLog, CommandsAndAnswersWithThePollingCallLoggedOnlyWhenItsAnswerChanges) {
  test::TempFolder state;
  auto log = RunLog::open(state.path(), fixed_clock());
  // The call of the polling command writes no line of its own; its first answer does. The second
  // answer is the same and is left out, the third differs and is written. The four calls and
  // answers of find_device thus shrink to two lines, while enter_boot_mode gets a line for its
  // call and one for its answer.
  log->call("find_device", "{}");
  log->answer("find_device", false, R"("NotFound")");
  log->call("find_device", "{}");
  log->answer("find_device", false, R"("NotFound")");
  log->answer("find_device", true, R"([{"serial":"KV-000001"},{"portName":"/dev/ttyACM0","isDfu":false}])");
  log->call("enter_boot_mode", R"({"port":{"portName":"/dev/ttyACM0","isDfu":false}})");
  log->answer("enter_boot_mode", true, R"({"portName":"/dev/ttyACM1","isDfu":true})");
  const std::string stamp = "2026-12-14T11:40:01.123Z ";
  EXPECT_EQ(
      lines_of(*log->path()),
      (std::vector<std::string>{
          stamp + R"(answer: find_device rejected "NotFound" (repeated calls with this answer not logged))",
          stamp +
              R"(answer: find_device resolved [{"serial":"KV-000001"},{"portName":"/dev/ttyACM0","isDfu":false}] (repeated calls with this answer not logged))",
          stamp + R"(command: enter_boot_mode {"port":{"portName":"/dev/ttyACM0","isDfu":false}})",
          stamp + R"(answer: enter_boot_mode resolved {"portName":"/dev/ttyACM1","isDfu":true})",
      }));
}

// A controller whose serial number sets the terminal's title, erases the
// line and carries DEL and a C1 CSI: the log holds none of them, whether
// the text reaches it as a note or inside an answer's JSON (which escapes
// C0 only).
TEST(RunLog, ControlCharactersFromADeviceNeverReachTheFile) {
  test::TempFolder state;
  auto log = RunLog::open(state.path(), fixed_clock());
  ASSERT_TRUE(log->path());
  const std::string serial =
      "KV\x1B]0;owned\x07\x1B[2K\x7F\xC2\x9B"
      "1m";
  log->note("controller serial " + serial);
  log->answer("find_device", true,
              to_json(device::DeviceInfo{.deviceModel = "Kelo Lumo", .serial = serial},
                      device::DevicePort{.portName = "/dev/ttyACM0"}));

  std::ifstream in(*log->path(), std::ios::binary);
  const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  for (std::size_t i = 0; i < file.size(); ++i) {
    const auto byte = static_cast<unsigned char>(file[i]);
    const bool line_end = byte == '\n' || (byte == '\r' && i + 1 < file.size() && file[i + 1] == '\n');
    EXPECT_TRUE(byte >= 0x20 || line_end) << "byte " << i << " is " << int{byte};
    EXPECT_NE(byte, 0x7F) << "byte " << i;
    if (byte == 0xC2 && i + 1 < file.size()) {
      EXPECT_FALSE(static_cast<unsigned char>(file[i + 1]) <= 0x9F) << "a C1 control at byte " << i;
    }
  }
  const std::string replaced = "\xEF\xBF\xBD";
  const auto lines = lines_of(*log->path());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "2026-12-14T11:40:01.123Z note: controller serial KV" + replaced + "]0;owned" +
                          replaced + replaced + "[2K" + replaced + replaced + "1m");
  EXPECT_NE(lines[1].find(R"("serial":"KV\u001b]0;owned\u0007\u001b[2K)" + replaced + replaced + "1m"),
            std::string::npos)
      << lines[1];
}

// A page that calls commands in a loop: 20,000 calls would write 2.2 MB.
// The file stops at 1 MiB with a line that says so, the lines before it whole.
TEST(RunLog, OneRunWritesAtMostOneMebibyteAndSaysWhereItWasCut) {
  test::TempFolder state;
  auto log = RunLog::open(state.path(), fixed_clock());
  ASSERT_TRUE(log->path());
  const std::string args = R"({"port":{"portName":"/dev/ttyACM0","isDfu":false,"usbPath":"1-1"}})";
  for (int call = 0; call < 20'000; ++call) log->call("enter_boot_mode", args);
  log->failure("a failure after the cut");

  const auto size = std::filesystem::file_size(*log->path());
  EXPECT_LE(size, kMaxRunLogBytes);
  // Nearly all of the room is used.
  EXPECT_GT(size, kMaxRunLogBytes - 512);
  const auto lines = lines_of(*log->path());
  ASSERT_GT(lines.size(), 2u);
  EXPECT_EQ(
      lines.back(),
      "2026-12-14T11:40:01.123Z log: cut here, the log of this run reached 1048576 bytes; nothing more of it "
      "is logged");
  const std::string call_line = "2026-12-14T11:40:01.123Z command: enter_boot_mode " + args;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) ASSERT_EQ(lines[i], call_line) << "line " << i;
}

}  // namespace
}  // namespace kelo::host
