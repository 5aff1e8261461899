#pragma once

#include <vector>

#include "sim/gadget/gadget_options.h"
#include "sim/kelo_sim/scenarios.h"

namespace kelo::sim::gadget {

// Plays the bench until SIGTERM or SIGINT, then writes the flash dumps.
// 0 when all went well; 1 when the gadgets could not be set up or a dump
// could not be written.
int run_gadgets(const GadgetOptions& options, const std::vector<const umockdev::Scenario*>& scenarios);

}  // namespace kelo::sim::gadget
