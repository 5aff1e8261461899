#pragma once

#include <span>
#include <string_view>

#include "sim/model/controller_config.h"
#include "sim/model/emulator.h"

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

// Puts `count` controllers on the emulator's bus, controller i of
// scenarios[i % size] at the given time scale, each with a serial number of
// its own (KV-000001, KV-000002, ...): the same bench on every face.
void add_bench(Emulator& emulator, std::span<const Scenario* const> chosen, int count, double scale);

}  // namespace kelo::sim::umockdev
