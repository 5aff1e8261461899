/*
 * Boils all outcomes of a run down to one process exit status.
 */
#include "cli/exit_status.h"

#include <algorithm>

namespace kelo::cli {

int exit_status_of(const std::vector<ResetOutcome>& outcomes) {
  const auto any = [&](ResetResult result) {
    return std::ranges::any_of(outcomes,
                               [&](const ResetOutcome& outcome) { return outcome.result == result; });
  };
  // Without this, an empty list, which matches no test below, would count as done.
  if (outcomes.empty()) return kExitNoController;
  if (any(ResetResult::Interrupted)) return kExitInterrupted;
  if (any(ResetResult::Failed)) return kExitFailed;
  if (any(ResetResult::NoController)) return kExitNoController;
  return kExitDone;
}

}  // namespace kelo::cli
