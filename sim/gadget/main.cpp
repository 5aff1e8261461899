// kelo-gadget: emulated KELO controllers as USB gadgets, for a machine whose
// kernel has a USB device controller (dummy_hcd) beside its USB host stack.
#include <cstdio>
#include <string>
#include <vector>

#include "sim/gadget/gadget_options.h"
#include "sim/gadget/gadget_run.h"
#include "sim/kelo_sim/scenarios.h"

int main(int argc, char** argv) {
  using namespace kelo::sim;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const auto options = gadget::parse_gadget_options(arguments);
  if (!options) {
    std::fprintf(stderr, "kelo-gadget: %s\n%s", options.error().c_str(), gadget::gadget_usage_text());
    return 2;
  }
  if (options->help) {
    std::fputs(gadget::gadget_usage_text(), stdout);
    return 0;
  }
  std::vector<const umockdev::Scenario*> chosen;
  for (const auto& name : options->scenario_names) {
    const auto* scenario = umockdev::find_scenario(name);
    if (!scenario) {
      std::fprintf(stderr, "kelo-gadget: no scenario \"%s\" (kelo-sim --list names them)\n", name.c_str());
      return 2;
    }
    chosen.push_back(scenario);
  }
  return gadget::run_gadgets(*options, chosen);
}
