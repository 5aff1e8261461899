// kelo-sim: runs a program against an emulated KELO controller.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/kelo_sim/child_process.h"
#include "sim/kelo_sim/options.h"
#include "sim/kelo_sim/reset_floor.h"
#include "sim/kelo_sim/scenarios.h"
#include "sim/kelo_sim/sim_run.h"

// Settles the command line in a fixed order: an argument error, the usage text, the scenario list,
// the lookup of the chosen scenarios, the reset times, and last a full run against the testbed. An
// unknown scenario name therefore ends the process before a testbed or program exists. A run that
// finds the preload inactive replaces the process by itself with the same arguments, so all these
// steps are passed a second time.
int main(int argc, char** argv) {
  using namespace kelo::sim::umockdev;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const char* scale = std::getenv("KELO_SIM_TIME_SCALE");
  // An empty KELO_SIM_TIME_SCALE counts as unset; parse_scale would refuse it.
  const auto options =
      parse_options(arguments, scale && *scale ? std::optional<std::string>(scale) : std::nullopt);
  if (!options) {
    std::fprintf(stderr, "kelo-sim: %s\n%s", options.error().c_str(), usage_text());
    return kOwnFailure;
  }
  if (options->help) {
    std::fputs(usage_text(), stdout);
    return 0;
  }
  if (options->list) {
    for (const auto& scenario : scenarios()) std::printf("%-13s %s\n", scenario.name, scenario.summary);
    return 0;
  }
  std::vector<const Scenario*> chosen;
  for (const auto& name : options->scenario_names) {
    const Scenario* scenario = find_scenario(name);
    if (!scenario) {
      std::fprintf(stderr, "kelo-sim: no scenario \"%s\" (kelo-sim --list names them)\n", name.c_str());
      return kOwnFailure;
    }
    chosen.push_back(scenario);
  }
  if (options->print_floor) {
    // There is a front element because parse_options leaves at least one scenario name.
    const auto lines = reset_floor_lines(scale_timings(chosen.front()->config(), options->time_scale),
                                         options->print_floor->setup, options->print_floor->program);
    if (!lines) {
      std::fprintf(stderr, "kelo-sim: %s\n", lines.error().c_str());
      return kOwnFailure;
    }
    std::fputs(lines->c_str(), stdout);
    return 0;
  }
  if (!preload_active()) {
    // The testbed's uevents need libudev to see the testbed's /sys, which
    // only the preload gives: run again under it.
    enable_preload();
    // execv returns only on failure, and the run then goes on in this process.
    execv("/proc/self/exe", argv);
    std::fprintf(stderr,
                 "kelo-sim: cannot run itself under the umockdev preload; hotplug events will be missing\n");
  }
  return run_testbed(*options, chosen);
}
