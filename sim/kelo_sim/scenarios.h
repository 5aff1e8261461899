#pragma once

#include <span>
#include <string_view>

#include "sim/model/controller_config.h"

namespace kelo::sim::umockdev {

// A named controller for kelo-sim: what it is like when the program starts
// and how it behaves, with timings for watching it (the demo); the tests
// scale them down.
struct Scenario {
  const char* name;
  const char* summary;  // one line for --list
  ControllerConfig (*config)();
};

std::span<const Scenario> scenarios();
const Scenario* find_scenario(std::string_view name);

// Every device timing of the configuration times the scale: reboots,
// flash work, manifestation, the setup image's pauses, fault delays.
ControllerConfig scale_timings(ControllerConfig config, double scale);

}  // namespace kelo::sim::umockdev
