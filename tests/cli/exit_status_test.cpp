/*
 * Checks how the results of several resets become one process exit status. Each row's results are
 * wrapped in outcomes whose other fields keep their defaults.
 */
#include "cli/exit_status.h"

#include <gtest/gtest.h>

namespace kelo::cli {
namespace {

ResetOutcome ended(ResetResult result) { return {.result = result}; }

struct ExitCase {
  std::vector<ResetResult> results;
  int status;
};

class ExitStatus : public testing::TestWithParam<ExitCase> {};

TEST_P(ExitStatus, OfTheWorstOutcome) {
  std::vector<ResetOutcome> outcomes;
  for (const auto result : GetParam().results) outcomes.push_back(ended(result));
  EXPECT_EQ(exit_status_of(outcomes), GetParam().status);
}

using R = ResetResult;
// The rank is not numeric: Interrupted beats Failed, Failed (1) beats NoController (3), and that
// beats Done. An empty list gives 3, the same as NoController.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ExitStatus,
    testing::Values(ExitCase{{}, 3}, ExitCase{{R::Done}, 0}, ExitCase{{R::Done, R::Done, R::Done}, 0},
                    ExitCase{{R::Failed}, 1}, ExitCase{{R::Done, R::Failed, R::Done}, 1},
                    ExitCase{{R::NoController}, 3}, ExitCase{{R::Done, R::NoController}, 3},
                    ExitCase{{R::NoController, R::Failed}, 1}, ExitCase{{R::Interrupted}, 130},
                    ExitCase{{R::Failed, R::Interrupted, R::Done}, 130}));

}  // namespace
}  // namespace kelo::cli
