/*
 * Checks the parser for the one-line commands that steer the simulated controllers. A line yields
 * either a command, with its kind, target controller and details, or an error text. Tables of
 * lines cover plain commands, refused lines, faults armed at a phase, and lines aimed at one
 * controller of several. The parser is called afresh for each line, so no case depends on another.
 */
#include "sim/kelo_sim/control_command.h"

#include <gtest/gtest.h>

namespace kelo::sim::umockdev {
namespace {

using Kind = ControlCommand::Kind;
using Action = ControlCommand::Action;

struct Accepted {
  const char* line;
  Kind kind;
  // Zero for commands that are not a reset press. A press without a number counts as one.
  int presses;
};

class ControlCommandAccepts : public testing::TestWithParam<Accepted> {};

TEST_P(ControlCommandAccepts, Line) {
  const auto command = parse_control_command(GetParam().line);
  ASSERT_TRUE(command) << command.error();
  EXPECT_EQ(command->kind, GetParam().kind);
  EXPECT_EQ(command->presses, GetParam().presses);
}

// Spaces, tabs and line endings around and between the words do not matter, so a line can be
// passed on just as it was read.
INSTANTIATE_TEST_SUITE_P(
    Lines, ControlCommandAccepts,
    testing::Values(Accepted{"press-reset 2", Kind::PressReset, 2},
                    Accepted{"  press-reset\t1\r\n", Kind::PressReset, 1},
                    Accepted{"press-reset", Kind::PressReset, 1}, Accepted{"unplug\n", Kind::Unplug, 0},
                    Accepted{"plug", Kind::Plug, 0}, Accepted{"hold-port", Kind::HoldPort, 0},
                    Accepted{"release-port", Kind::ReleasePort, 0}, Accepted{"rename", Kind::Rename, 0},
                    Accepted{"release-work", Kind::ReleaseWork, 0}));
// A second set of rows for the same test needs a prefix of its own, as gtest builds the test names
// from it.
INSTANTIATE_TEST_SUITE_P(SettingsLines, ControlCommandAccepts,
                         testing::Values(Accepted{"refuse-settings", Kind::RefuseSettings, 0},
                                         Accepted{"accept-settings", Kind::AcceptSettings, 0}));

// A refusal has to carry a message. An empty error has another meaning, checked in the last test
// of this file.
class ControlCommandRefuses : public testing::TestWithParam<const char*> {};

TEST_P(ControlCommandRefuses, WithAMessage) {
  const auto command = parse_control_command(GetParam());
  ASSERT_FALSE(command);
  EXPECT_FALSE(command.error().empty());
}

// Mostly near misses of valid lines. Numbers must be whole and in range: 0 and 11 presses are
// refused, as are controllers 0 and 17. Extra words are refused rather than ignored, as in "unplug
// now". After "at", the occurrence goes before the action, so "at touch rename 2" fails, and
// "back" needs a number after it. A controller prefix needs a command behind it and may appear
// only once.
INSTANTIATE_TEST_SUITE_P(
    Lines, ControlCommandRefuses,
    testing::Values("press-reset 0", "press-reset 11", "press-reset two", "press-reset 2x", "press-reset -1",
                    "unplug now", "reboot", "\x01\xff", "hold-port 2", "at", "at erase", "at nowhere unplug",
                    "at erase 0 unplug", "at erase 2", "at erase explode", "at erase unplug back",
                    "at erase unplug back soon", "at erase unplug later 30", "at data-block dfu-error",
                    "at data-block dfu-error errNOPE", "at data-block stall-getstatus x",
                    "at status-step silence now", "at data-block hold-work 3", "release-work now",
                    "rename now", "at touch rename 2", "controller", "controller 2", "controller 0 plug",
                    "controller 17 plug", "controller two plug", "controller 2 reboot",
                    "controller 2 controller 1 plug", "plug controller 2", "refuse-settings now"));

// The faults at a phase: which phase, which occurrence from now, and what.
struct Armed {
  const char* line;
  Phase phase;
  // Counted from 1, which is also the value when the line gives no number.
  unsigned occurrence;
  Action action;
  // Empty when the line has no "back". That differs from "back 0", which gives a delay of zero
  // milliseconds.
  std::optional<std::chrono::milliseconds> back_after;
  dfu::Status status;
  // How many status requests to stall: 1 when the line gives no number, while an explicit 0 is
  // accepted and kept as 0.
  unsigned times;
};

class ControlCommandArms : public testing::TestWithParam<Armed> {};

TEST_P(ControlCommandArms, AFaultAtAPhase) {
  const auto& row = GetParam();
  const auto command = parse_control_command(row.line);
  ASSERT_TRUE(command) << command.error();
  EXPECT_EQ(command->kind, Kind::AtPhase);
  EXPECT_EQ(command->phase, row.phase);
  EXPECT_EQ(command->occurrence, row.occurrence);
  EXPECT_EQ(command->action, row.action);
  EXPECT_EQ(command->back_after, row.back_after);
  // The status and the count are compared only for the action that uses them. In other rows
  // Status::Ok and 1 merely fill the columns.
  if (row.action == Action::DfuError) EXPECT_EQ(command->status, row.status);
  if (row.action == Action::StallGetStatus) EXPECT_EQ(command->times, row.times);
}

using dfu::Status;
using std::chrono::milliseconds;
// In "at erase 3 unplug back 3000" the first number is the occurrence and the second the delay,
// giving the third erase and 3000 ms. In "at set-address stall-getstatus 0" the number follows the
// action, so it is the stall count and the occurrence stays 1.
INSTANTIATE_TEST_SUITE_P(
    Lines, ControlCommandArms,
    testing::Values(
        Armed{"at touch unplug", Phase::Touch, 1, Action::Unplug, std::nullopt, Status::Ok, 1},
        Armed{"at erase 3 unplug back 3000", Phase::Erase, 3, Action::Unplug, milliseconds{3000}, Status::Ok,
              1},
        Armed{"at data-block 40 dfu-error errVERIFY", Phase::DataBlock, 40, Action::DfuError, std::nullopt,
              Status::ErrVerify, 1},
        Armed{"at data-block dfu-error errWRITE", Phase::DataBlock, 1, Action::DfuError, std::nullopt,
              Status::ErrWrite, 1},
        Armed{"at set-address stall-getstatus 0", Phase::SetAddress, 1, Action::StallGetStatus, std::nullopt,
              Status::Ok, 0},
        Armed{"at end-of-image stall-getstatus", Phase::EndOfImage, 1, Action::StallGetStatus, std::nullopt,
              Status::Ok, 1},
        Armed{"at status-step 2 silence", Phase::StatusStep, 2, Action::Silence, std::nullopt, Status::Ok, 1},
        Armed{" at  handshake-answered\tunplug ", Phase::HandshakeAnswered, 1, Action::Unplug, std::nullopt,
              Status::Ok, 1},
        Armed{"at manifest unplug back 0", Phase::Manifest, 1, Action::Unplug, milliseconds{0}, Status::Ok,
              1},
        Armed{"at usb-open unplug", Phase::UsbOpen, 1, Action::Unplug, std::nullopt, Status::Ok, 1},
        Armed{"at handshake silence", Phase::Handshake, 1, Action::Silence, std::nullopt, Status::Ok, 1},
        Armed{"at touch rename", Phase::Touch, 1, Action::Rename, std::nullopt, Status::Ok, 1},
        Armed{"at manifest 2 rename", Phase::Manifest, 2, Action::Rename, std::nullopt, Status::Ok, 1},
        Armed{"at data-block 20 hold-work", Phase::DataBlock, 20, Action::HoldWork, std::nullopt, Status::Ok,
              1}));

// Which controller of a bench a line acts on (from 0; the first by default).
struct Targeted {
  const char* line;
  Kind kind;
  std::size_t controller;
};

class ControlCommandTargets : public testing::TestWithParam<Targeted> {};

TEST_P(ControlCommandTargets, AController) {
  const auto command = parse_control_command(GetParam().line);
  ASSERT_TRUE(command) << command.error();
  EXPECT_EQ(command->kind, GetParam().kind);
  EXPECT_EQ(command->controller, GetParam().controller);
}

// Lines count controllers from 1 and the parsed command from 0, so "controller 2" gives 1 and
// "controller 16" gives 15. Without the prefix the result is 0, the same as "controller 1". The
// prefix also works before a fault line and before a command with a number of its own.
INSTANTIATE_TEST_SUITE_P(Lines, ControlCommandTargets,
                         testing::Values(Targeted{"unplug", Kind::Unplug, 0},
                                         Targeted{"controller 1 unplug", Kind::Unplug, 0},
                                         Targeted{"controller 2 plug", Kind::Plug, 1},
                                         Targeted{" controller\t16  at touch rename ", Kind::AtPhase, 15},
                                         Targeted{"controller 3 press-reset 2", Kind::PressReset, 2}));

// There is no command to return, yet nothing is wrong with the line. The empty error text lets a
// caller tell this from a refused line and skip it without a complaint.
TEST(ControlCommand, BlankLinesAndCommentsAreNothing) {
  for (const char* line : {"", "   \n", "# press-reset 2"}) {
    const auto command = parse_control_command(line);
    ASSERT_FALSE(command);
    EXPECT_TRUE(command.error().empty()) << line;
  }
}

}  // namespace
}  // namespace kelo::sim::umockdev
