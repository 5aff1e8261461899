// Which reporter kelo-reset talks through: the live board only for a bench
// run on a terminal that lets lines be redrawn; JSON whenever asked for.
#include <gtest/gtest.h>

#include "cli/output/board_reporter.h"
#include "cli/output/json_reporter.h"
#include "cli/output/make_reporter.h"
#include "cli/output/text_reporter.h"
#include "tests/cli/scripted_terminal.h"
#include "tests/support/captured_file.h"

namespace kelo::cli {
namespace {

enum class Kind { Text, Json, Board };

// Asks for the concrete type at run time. Whatever is neither board nor JSON counts as text, so a
// further reporter class would need its own check here to be noticed.
Kind kind_of(const Reporter& reporter) {
  if (dynamic_cast<const BoardReporter*>(&reporter) != nullptr) return Kind::Board;
  if (dynamic_cast<const JsonReporter*>(&reporter) != nullptr) return Kind::Json;
  return Kind::Text;
}

struct ChoiceCase {
  const char* name;
  CliOptions options;
  bool terminal;
  bool redraws;
  Kind expected;
};

class ReporterChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(ReporterChoice, FollowsTheOptionsAndTheTerminal) {
  const auto& params = GetParam();
  // One flag drives both can_ask and output_is_terminal, so the cases never mix them; redraws is
  // set on its own, to test a terminal that cannot redraw lines.
  test::ScriptedTerminal terminal(
      {.can_ask = params.terminal, .output_is_terminal = params.terminal, .redraws = params.redraws});
  test::CapturedFile output;
  const auto reporter = make_reporter(params.options, terminal, output.file());
  EXPECT_EQ(kind_of(*reporter), params.expected);
  // The console is changed only for the board.
  if (params.expected != Kind::Board && params.redraws) EXPECT_FALSE(terminal.asked_to_redraw);
}

// The first case meets every condition for the board. The three text cases each drop one of them:
// a run over several controllers, a terminal, redrawing. The JSON cases show that the option wins
// even where the board would be possible.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReporterChoice,
    testing::Values(ChoiceCase{"AllOnATerminal", {.all = true}, true, true, Kind::Board},
                    ChoiceCase{"WatchOnATerminal", {.watch = true}, true, true, Kind::Board},
                    ChoiceCase{"OneOnATerminal", {}, true, true, Kind::Text},
                    ChoiceCase{"AllIntoAPipe", {.all = true}, false, true, Kind::Text},
                    ChoiceCase{"AllWhereLinesCannotBeRedrawn", {.all = true}, true, false, Kind::Text},
                    ChoiceCase{"JsonOnATerminal", {.all = true, .json = true}, true, true, Kind::Json},
                    ChoiceCase{"JsonIntoAPipe", {.json = true}, false, false, Kind::Json}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelo::cli
