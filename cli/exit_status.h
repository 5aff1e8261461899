#pragma once

#include <vector>

#include "cli/road/reset_outcome.h"

namespace kelo::cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoController = 3;
inline constexpr int kExitNotConfirmed = 4;   // the person said no: nothing was changed
inline constexpr int kExitInterrupted = 130;  // as a shell reports SIGINT

// The exit status of a run: interrupted before anything else, then failed,
// then no controller; done only when every reset is.
int exit_status_of(const std::vector<ResetOutcome>& outcomes);

}  // namespace kelo::cli
