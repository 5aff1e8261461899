#pragma once

#include "sim/kelo_sim/options.h"
#include "sim/kelo_sim/scenarios.h"

namespace kelo::sim::umockdev {

// kelo-sim's own failures, told apart from the program's exit codes the
// way env(1) and timeout(1) do it.
inline constexpr int kOwnFailure = 125;
inline constexpr int kCannotRun = 126;
inline constexpr int kProgramNotFound = 127;

// Runs the program of the options against the scenario's controller under
// the umockdev preload, then writes the flash dump. Returns the program's
// exit code (128 + signal when a signal ended it), or one of the codes above.
int run_testbed(const Options& options, const std::vector<const Scenario*>& scenarios);

}  // namespace kelo::sim::umockdev
