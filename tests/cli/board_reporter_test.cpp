// The live board as a terminal shows it: the record's lines above, the
// board redrawn in place under them, the closing table under the final
// board. The clock is the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <string>
#include <vector>

#include "cli/output/board_reporter.h"
#include "tests/cli/terminal_screen.h"
#include "tests/support/captured_file.h"

namespace kelo::cli {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const ConnectedController kSlotOne{"/dev/ttyACM0", "KV-1", false, device::DeviceType::Lumo, "1-1"};
const ConnectedController kSlotTwo{"/dev/ttyACM2", "KV-2", false, device::DeviceType::Lumo, "1-2"};
const ConnectedController kUnplaced{"/dev/ttyACM5", "KV-5", true, device::DeviceType::Unknown, std::nullopt};

const ResetOutcome kDone{ResetResult::Done, ResetStep::ProgramImage, {}, {}, milliseconds{16240}};
const ResetOutcome kUploadFailed{ResetResult::Failed,
                                 ResetStep::SetupImage,
                                 device::DeviceError::UploadError,
                                 "the image download failed",
                                 {}};

// How far the last redraw went up, and how many lines it wrote then.
std::pair<int, long> last_redraw(const std::string& text) {
  const std::string start = "\r\x1B[2K\x1B[";
  const auto at = text.rfind(start);
  if (at == std::string::npos) return {0, 0};
  const auto number = at + start.size();
  const auto end = text.find('A', number);
  if (end == std::string::npos) return {0, 0};
  return {std::stoi(text.substr(number, end - number)),
          static_cast<long>(std::count(text.begin() + static_cast<long>(end), text.end(), '\n'))};
}

class BoardReporterTest : public testing::Test {
 protected:
  std::string text() const { return output.text(); }
  std::vector<std::string> screen() const {
    const test::TerminalScreen replayed(text());
    EXPECT_TRUE(replayed.understood()) << text();
    return replayed.rows();
  }
  // The two slots started, the second one first, each in its setup image.
  void start_both() {
    reporter.controllers_found({kSlotTwo, kSlotOne});
    reporter.reset_started(kSlotTwo.port, kSlotTwo);
    reporter.reset_started(kSlotOne.port, kSlotOne);
    reporter.step_started(kSlotTwo.port, ResetStep::SetupImage);
    reporter.step_started(kSlotOne.port, ResetStep::SetupImage);
  }

  test::CapturedFile output;
  BoardClock::time_point now{};
  BoardReporter reporter{output.file(), [] { return 80; }, [this] { return now; }};
};

TEST_F(BoardReporterTest, TheRecordScrollsAboveTheBoardInSlotOrder) {
  reporter.step_started({}, ResetStep::DriverCheck);
  reporter.step_done({}, ResetStep::DriverCheck);
  start_both();
  reporter.step_progress(kSlotTwo.port, ResetStep::SetupImage, 0.25);
  now += seconds{1};
  reporter.user_action(kSlotOne.port, "the controller is in its boot loader: press its reset button once");
  reporter.note(kSlotTwo.port, "setup image not verified: no read-back");
  reporter.warning("the driver check failed");
  reporter.finished(kSlotOne.port, kDone);
  reporter.finished(kSlotTwo.port, kUploadFailed);

  // The last redraw starts from under the board and goes up exactly its
  // height, two slots and the totals; then come the outcome line and the
  // board's three lines.
  EXPECT_EQ(last_redraw(text()), (std::pair<int, long>{3, 4}));
  EXPECT_EQ(screen(),
            (std::vector<std::string>{
                "[driver check] ...",
                "[driver check] done",
                "found /dev/ttyACM2  serial KV-2  normal mode  Lumo  USB 1-2",
                "found /dev/ttyACM0  serial KV-1  normal mode  Lumo  USB 1-1",
                "/dev/ttyACM0: >>> the controller is in its boot loader: press its reset button once",
                "/dev/ttyACM2: setup image not verified: no read-back",
                "warning: the driver check failed",
                "/dev/ttyACM0: reset done in 16.2 s",
                "/dev/ttyACM2: reset failed in setup image: UploadError (the image download failed)",
                "1-1  /dev/ttyACM0  KV-1  done in 16.2 s",
                "1-2  /dev/ttyACM2  KV-2  failed: UploadError",
                "1 done \xC2\xB7 1 failed",
            }));
}

TEST_F(BoardReporterTest, EachRedrawGoesUpOverTheBoardAlone) {
  start_both();
  reporter.step_started(kSlotOne.port, ResetStep::StatusReports);
  reporter.status_report(kSlotOne.port, device::InstallStatus::MemoryInitStart);
  // Up over the board, then its three lines, each erased before it is written.
  EXPECT_EQ(last_redraw(text()), (std::pair<int, long>{3, 3}));
  const auto rows = screen();
  EXPECT_EQ(std::vector<std::string>(rows.end() - 3, rows.end()),
            (std::vector<std::string>{"1-1  /dev/ttyACM0  KV-1  status reports  MemoryInitStart",
                                      "1-2  /dev/ttyACM2  KV-2  setup image", "2 running"}));
}

// Progress redraws at most ten times a second; a change of state at once.
TEST_F(BoardReporterTest, ProgressRedrawsAtMostTenTimesASecond) {
  start_both();
  reporter.step_progress(kSlotOne.port, ResetStep::SetupImage, 0.10);
  auto written = text().size();
  now += milliseconds{99};
  reporter.step_progress(kSlotOne.port, ResetStep::SetupImage, 0.20);
  reporter.step_progress(kSlotTwo.port, ResetStep::SetupImage, 0.20);
  EXPECT_EQ(text().size(), written) << "a redraw within a tenth of a second";
  now += milliseconds{1};
  reporter.step_progress(kSlotTwo.port, ResetStep::SetupImage, 0.30);
  EXPECT_GT(text().size(), written);
  written = text().size();
  reporter.step_done(kSlotTwo.port, ResetStep::SetupImage);
  EXPECT_GT(text().size(), written) << "no redraw for a change of state";
}

TEST_F(BoardReporterTest, TheClosingTableIsUnderTheFinalBoard) {
  start_both();
  reporter.step_progress(kSlotOne.port, ResetStep::SetupImage, 0.10);
  reporter.step_progress(kSlotOne.port, ResetStep::SetupImage, 0.50);  // too soon to be drawn
  reporter.summary({{kSlotOne, kDone}, {kSlotTwo, kUploadFailed}});
  const auto rows = screen();
  ASSERT_GE(rows.size(), 8U);
  EXPECT_EQ(std::vector<std::string>(rows.end() - 8, rows.end()),
            (std::vector<std::string>{
                "1-1  /dev/ttyACM0  KV-1  setup image   50%",
                "1-2  /dev/ttyACM2  KV-2  setup image",
                "2 running",
                "",
                "USB PATH  PORT          SERIAL  RESULT               TIME",
                "1-1       /dev/ttyACM0  KV-1    done                 16.2 s",
                "1-2       /dev/ttyACM2  KV-2    failed: UploadError  0.0 s",
                "2 controllers reset: 1 done, 1 failed",
            }));
}

// A controller plugged in again where one was reset (--watch) has the
// same slot, started afresh.
TEST_F(BoardReporterTest, AControllerPluggedInAgainTakesItsSlotAfresh) {
  start_both();
  reporter.finished(kSlotOne.port, kDone);
  auto again = kSlotOne;
  again.port = "/dev/ttyACM7";
  again.serial = "KV-7";
  reporter.reset_started(again.port, again);
  reporter.step_started(again.port, ResetStep::BootMode);
  const auto rows = screen();
  EXPECT_EQ(std::vector<std::string>(rows.end() - 3, rows.end()),
            (std::vector<std::string>{"1-1  /dev/ttyACM7  KV-7  boot mode",
                                      "1-2  /dev/ttyACM2  KV-2  setup image", "2 running"}));
}

// Ctrl-C while a controller without a place on the bus waited its turn:
// its slot comes from what was found.
TEST_F(BoardReporterTest, AResetThatNeverStartedEndsInASlotOfItsOwn) {
  reporter.controllers_found({kSlotOne, kUnplaced});
  reporter.reset_started(kSlotOne.port, kSlotOne);
  reporter.finished(kSlotOne.port, {ResetResult::Interrupted, ResetStep::SetupImage, {}, {}, {}});
  reporter.finished(kUnplaced.port, {ResetResult::Interrupted, ResetStep::Finding, {}, "not started", {}});
  const auto rows = screen();
  EXPECT_EQ(std::vector<std::string>(rows.end() - 4, rows.end()),
            (std::vector<std::string>{
                "/dev/ttyACM5: interrupted in finding the controller; every port and USB handle is closed",
                "1-1           /dev/ttyACM0  KV-1  interrupted",
                "/dev/ttyACM5  /dev/ttyACM5  KV-5  interrupted",
                "2 interrupted",
            }));
}

}  // namespace
}  // namespace kelo::cli
