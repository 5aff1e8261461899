#include "sim/kelo_sim/control_command.h"

#include <gtest/gtest.h>

namespace kelo::sim::umockdev {
namespace {

using Kind = ControlCommand::Kind;

struct Accepted {
  const char* line;
  Kind kind;
  int presses;
};

class ControlCommandAccepts : public testing::TestWithParam<Accepted> {};

TEST_P(ControlCommandAccepts, Line) {
  const auto command = parse_control_command(GetParam().line);
  ASSERT_TRUE(command) << command.error();
  EXPECT_EQ(command->kind, GetParam().kind);
  EXPECT_EQ(command->presses, GetParam().presses);
}

INSTANTIATE_TEST_SUITE_P(Lines, ControlCommandAccepts,
                         testing::Values(Accepted{"press-reset 2", Kind::PressReset, 2},
                                         Accepted{"  press-reset\t1\r\n", Kind::PressReset, 1},
                                         Accepted{"press-reset", Kind::PressReset, 1},
                                         Accepted{"unplug\n", Kind::Unplug, 0},
                                         Accepted{"plug", Kind::Plug, 0}));

class ControlCommandRefuses : public testing::TestWithParam<const char*> {};

TEST_P(ControlCommandRefuses, WithAMessage) {
  const auto command = parse_control_command(GetParam());
  ASSERT_FALSE(command);
  EXPECT_FALSE(command.error().empty());
}

INSTANTIATE_TEST_SUITE_P(Lines, ControlCommandRefuses,
                         testing::Values("press-reset 0", "press-reset 11", "press-reset two",
                                         "press-reset 2x", "press-reset -1", "unplug now", "reboot",
                                         "\x01\xff"));

TEST(ControlCommand, BlankLinesAndCommentsAreNothing) {
  for (const char* line : {"", "   \n", "# press-reset 2"}) {
    const auto command = parse_control_command(line);
    ASSERT_FALSE(command);
    EXPECT_TRUE(command.error().empty()) << line;
  }
}

}  // namespace
}  // namespace kelo::sim::umockdev
