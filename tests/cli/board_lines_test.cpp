// The live board's lines: what each slot shows at each point of its reset,
// aligned, in slot order, and never wider than the terminal.
#include <gtest/gtest.h>

#include <chrono>

#include "cli/output/board_lines.h"
#include "cli/output/display_width.h"

namespace kelo::cli {
namespace {

using device::DeviceError;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The clock's epoch, standing for the start of a write. Cases add fixed offsets to it and hand
// board_lines the present time as well, so no result depends on the real clock.
const BoardClock::time_point kBoardStart{};

// Takes the USB path first, as a board line shows it, while ConnectedController begins with the
// port and ends with the path. The false between them is the boot loader flag.
ConnectedController bench_controller(std::string usb_path, std::string port,
                                     std::string serial = "KV-000001") {
  return {std::move(port), std::move(serial), false, device::DeviceType::Lumo, std::move(usb_path)};
}

// The base of the slot helpers below: write, request, outcome and report stay at their defaults,
// so each helper sets just the one field that its line should show.
SlotState slot_in_step(ConnectedController controller, ResetStep step) {
  SlotState slot;
  slot.controller = std::move(controller);
  slot.step = step;
  return slot;
}

// WriteProgress holds the first report's fraction and time, then the last report's: {0.1, start,
// 0.3, start + 2 s} is a write that went from 10% to 30% in two seconds.
SlotState slot_writing(ConnectedController controller, WriteProgress write) {
  auto slot = slot_in_step(std::move(controller), ResetStep::SetupImage);
  slot.write = write;
  return slot;
}

// A request takes the step's place on the line, behind >>>, and the slot counts as waiting, not
// running. An explanation before a colon is dropped: "the controller did not switch by itself:
// press its reset button twice, quickly" is shown from "press" on.
SlotState slot_waiting(ConnectedController controller, std::string request) {
  auto slot = slot_in_step(std::move(controller), ResetStep::ManualBootMode);
  slot.request = std::move(request);
  return slot;
}

// An outcome is shown instead of the step. A failure gives its DeviceError if it has one ("failed:
// UploadError") and otherwise the step it ended in ("failed in status reports"); the cause text
// stays off the board.
SlotState slot_ended(ConnectedController controller, ResetOutcome outcome) {
  // outcome.step has to be read before outcome is moved into the slot.
  auto slot = slot_in_step(std::move(controller), outcome.step);
  slot.outcome = std::move(outcome);
  return slot;
}

SlotState slot_reporting(ConnectedController controller, device::InstallStatus status) {
  auto slot = slot_in_step(std::move(controller), ResetStep::StatusReports);
  slot.report = status;
  return slot;
}

// Sets the terminal's title, then erases the line; DEL and a C1 CSI.
const std::string kBoardHostileSerial =
    "KV\x1B]0;owned\x07\x1B[2K\x7F\xC2\x9B"
    "1m";
// U+FFFD in UTF-8, expected once for each control character, not for each byte: the C1 CSI near
// the serial number's end is two bytes, C2 9B, and yields one mark. The printable rest of a
// sequence, such as [2K, stays as plain text.
const std::string kBoardReplaced = "\xEF\xBF\xBD";

struct BoardCase {
  // Becomes part of the test's name through the lambda at the table's end, so it must be unique in
  // the table and hold only letters, digits and underscores.
  const char* name;
  std::vector<SlotState> slots;
  int width;
  BoardClock::time_point now;
  // One line for each slot, then the totals, which leave out the states that no slot is in.
  std::vector<std::string> expected;
};

class BoardLines : public testing::TestWithParam<BoardCase> {};

TEST_P(BoardLines, ShowEachSlotAndTheTotals) {
  const auto& params = GetParam();
  const auto lines = board_lines(params.slots, params.width, params.now);
  EXPECT_EQ(lines, params.expected);
  // Strictly less, so the last column stays free. The board is redrawn by going up as many rows as
  // it has lines, and a line that wrapped would make that count wrong. The measure is columns,
  // which differ from bytes in UTF-8 text.
  for (const auto& line : lines) EXPECT_LT(display_width(line), params.width) << line;
}

// Time left follows the pace between the first and last report, less the time since: 0.1 in 10 s
// leaves 0.9, or 90 s, shown as 1:30. Where half took 2 s and the last report is 58 s old, the
// estimate has run out and the line stays at 1 s. Slots sort by the numbers in their USB path, so
// 1-10 follows 1-9, though as text it would come before 1-2. In the last case 23 letters and the
// cut mark make the serial column 24 wide, so the six-column serial number is padded with 18
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoardLines,
    testing::Values(
        BoardCase{"StepWithoutProgressYet",
                  {slot_in_step(bench_controller("1-1", "/dev/ttyACM0"), ResetStep::BootMode)},
                  80,
                  kBoardStart,
                  {"1-1  /dev/ttyACM0  KV-000001  boot mode", "1 running"}},
        // Under a second of progress: too little to tell its pace.
        BoardCase{"ProgressWithoutTimeLeft",
                  {slot_writing(bench_controller("1-1", "/dev/ttyACM0"),
                                {0.1, kBoardStart, 0.42, kBoardStart + milliseconds{900}})},
                  80,
                  kBoardStart + milliseconds{900},
                  {"1-1  /dev/ttyACM0  KV-000001  setup image   42%", "1 running"}},
        // A tenth a second since the first report: 0.7 left is 7 s, 2 s of
        // which have passed since the last.
        BoardCase{"ProgressWithTimeLeft",
                  {slot_writing(bench_controller("1-1", "/dev/ttyACM0"),
                                {0.1, kBoardStart, 0.3, kBoardStart + seconds{2}})},
                  80,
                  kBoardStart + seconds{4},
                  {"1-1  /dev/ttyACM0  KV-000001  setup image   30%  5 s left", "1 running"}},
        BoardCase{"ProgressWithMinutesLeft",
                  {slot_writing(bench_controller("1-1", "/dev/ttyACM0"),
                                {0.0, kBoardStart, 0.1, kBoardStart + seconds{10}})},
                  80,
                  kBoardStart + seconds{10},
                  {"1-1  /dev/ttyACM0  KV-000001  setup image   10%  1:30 left", "1 running"}},
        BoardCase{"WrittenToItsEndHasNoTimeLeft",
                  {slot_writing(bench_controller("1-1", "/dev/ttyACM0"),
                                {0.0, kBoardStart, 1.0, kBoardStart + seconds{10}})},
                  80,
                  kBoardStart + seconds{10},
                  {"1-1  /dev/ttyACM0  KV-000001  setup image  100%", "1 running"}},
        BoardCase{"LateWriteIsNotOver",
                  {slot_writing(bench_controller("1-1", "/dev/ttyACM0"),
                                {0.0, kBoardStart, 0.5, kBoardStart + seconds{2}})},
                  80,
                  kBoardStart + seconds{60},
                  {"1-1  /dev/ttyACM0  KV-000001  setup image   50%  1 s left", "1 running"}},
        BoardCase{
            "StatusReport",
            {slot_reporting(bench_controller("1-1", "/dev/ttyACM0"), device::InstallStatus::MemoryInitStart)},
            80,
            kBoardStart,
            {"1-1  /dev/ttyACM0  KV-000001  status reports  MemoryInitStart", "1 running"}},
        BoardCase{
            "WaitingForAPerson",
            {slot_waiting(bench_controller("1-1", "/dev/ttyACM0"),
                          "the controller did not switch by itself: press its reset button twice, quickly")},
            80,
            kBoardStart,
            {"1-1  /dev/ttyACM0  KV-000001  >>> press its reset button twice, quickly", "1 waiting"}},
        BoardCase{"Done",
                  {slot_ended(bench_controller("1-1", "/dev/ttyACM0"),
                              {ResetResult::Done, ResetStep::ProgramImage, {}, {}, milliseconds{16240}})},
                  80,
                  kBoardStart,
                  {"1-1  /dev/ttyACM0  KV-000001  done in 16.2 s", "1 done"}},
        BoardCase{
            "FailedWithTheLinksAnswer",
            {slot_ended(bench_controller("1-1", "/dev/ttyACM0"),
                        {ResetResult::Failed, ResetStep::SetupImage, DeviceError::UploadError, "cause", {}})},
            80,
            kBoardStart,
            {"1-1  /dev/ttyACM0  KV-000001  failed: UploadError", "1 failed"}},
        BoardCase{"FailedWithoutAnAnswer",
                  {slot_ended(bench_controller("1-1", "/dev/ttyACM0"),
                              {ResetResult::Failed, ResetStep::StatusReports, std::nullopt, "cause", {}})},
                  80,
                  kBoardStart,
                  {"1-1  /dev/ttyACM0  KV-000001  failed in status reports", "1 failed"}},
        BoardCase{"Interrupted",
                  {slot_ended(bench_controller("1-1", "/dev/ttyACM0"),
                              {ResetResult::Interrupted, ResetStep::BootMode, {}, {}, {}})},
                  80,
                  kBoardStart,
                  {"1-1  /dev/ttyACM0  KV-000001  interrupted", "1 interrupted"}},
        // Slot order, whatever the order they started in; the columns
        // aligned; a slot without a USB path named by its port, last.
        BoardCase{
            "SlotsInSlotOrderAligned",
            {slot_in_step(ConnectedController{"COM3", "-", true, device::DeviceType::Unknown, std::nullopt},
                          ResetStep::NormalMode),
             slot_ended(bench_controller("1-10", "/dev/ttyACM4", "KV-3"),
                        {ResetResult::Done, ResetStep::ProgramImage, {}, {}, milliseconds{9000}}),
             slot_writing(bench_controller("1-2", "/dev/ttyACM12", "KV-000002"),
                          {0.0, kBoardStart, 0.05, kBoardStart}),
             slot_waiting(bench_controller("1-9", "/dev/ttyACM2", "KV-1"), "press it"),
             slot_ended(bench_controller("2-1", "/dev/ttyACM7", "KV-7"),
                        {ResetResult::Interrupted, ResetStep::SetupImage, {}, {}, {}})},
            120,
            kBoardStart,
            {"1-2   /dev/ttyACM12  KV-000002  setup image    5%",
             "1-9   /dev/ttyACM2   KV-1       >>> press it", "1-10  /dev/ttyACM4   KV-3       done in 9.0 s",
             "2-1   /dev/ttyACM7   KV-7       interrupted", "COM3  COM3           -          normal mode",
             "2 running \xC2\xB7 1 waiting \xC2\xB7 1 done \xC2\xB7 1 interrupted"}},
        // One column short of the width, with a mark where it was cut.
        BoardCase{"CutToTheWidth",
                  {slot_waiting(bench_controller("1-1", "/dev/ttyACM0"), "press its reset button once")},
                  40,
                  kBoardStart,
                  {"1-1  /dev/ttyACM0  KV-000001  >>> pres\xE2\x80\xA6", "1 waiting"}},
        BoardCase{
            "HostileSerialNumber",
            {slot_in_step(bench_controller("1-1", "/dev/ttyACM0", kBoardHostileSerial), ResetStep::BootMode)},
            80,
            kBoardStart,
            {"1-1  /dev/ttyACM0  KV" + kBoardReplaced + "]0;owned" + kBoardReplaced + kBoardReplaced + "[2K" +
                 kBoardReplaced + kBoardReplaced + "1m  boot mode",
             "1 running"}},
        // A serial number of two-column characters takes their width, and
        // a long one gives way to the step.
        BoardCase{"WideAndLongSerialNumbers",
                  {slot_in_step(bench_controller("1-1", "/dev/ttyACM0", "\xE6\x97\xA5\xE6\x9C\xAC-1"),
                                ResetStep::BootMode),
                   slot_in_step(bench_controller("1-2", "/dev/ttyACM1", std::string(40, 'S')),
                                ResetStep::BootMode)},
                  80,
                  kBoardStart,
                  {"1-1  /dev/ttyACM0  \xE6\x97\xA5\xE6\x9C\xAC-1                    boot mode",
                   "1-2  /dev/ttyACM1  SSSSSSSSSSSSSSSSSSSSSSS\xE2\x80\xA6  boot mode", "2 running"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct CutCase {
  const char* name;
  std::string text;
  // Terminal columns, not bytes: a wide character takes two, a combining mark none.
  int columns;
  std::string expected;
};

class CutToWidth : public testing::TestWithParam<CutCase> {};

TEST_P(CutToWidth, NeverInsideACharacter) {
  const auto& params = GetParam();
  const auto cut = cut_to_width(params.text, params.columns);
  EXPECT_EQ(cut, params.expected);
  // Equality is allowed here, unlike for the board's lines: a cut text may fill its columns.
  EXPECT_LE(display_width(cut), params.columns);
}

// The mark needs a column of its own: "abcdefg" in 6 columns keeps five letters. Three wide
// characters in 4 columns keep only one, since two would fill all 4, so the result is 3 columns
// wide. With 0 columns even the mark is dropped. Literals are split after some hex escapes because
// the escape would otherwise take in a following a, b or c as further hex digits.
INSTANTIATE_TEST_SUITE_P(Cases, CutToWidth,
                         testing::Values(CutCase{"FitsAsItIs", "abcdef", 6, "abcdef"},
                                         CutCase{"CutWithAMark", "abcdefg", 6, "abcde\xE2\x80\xA6"},
                                         CutCase{"NoRoomAtAll", "abc", 0, ""},
                                         // The second wide character would take the mark's column too.
                                         CutCase{"WideCharacterKeptWhole",
                                                 "\xE6\x97\xA5\xE6\x9C\xAC\xE6\x97\xA5", 4,
                                                 "\xE6\x97\xA5\xE2\x80\xA6"},
                                         CutCase{"CombiningMarkTakesNoColumn",
                                                 "e\xCC\x81"
                                                 "abc",
                                                 4,
                                                 "e\xCC\x81"
                                                 "abc"},
                                         CutCase{"BrokenByteCountsAsOne",
                                                 "a\xFF"
                                                 "bcd",
                                                 3, "a\xFF\xE2\x80\xA6"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelo::cli
