#pragma once

#include <functional>
#include <string>

#include "sim/kelo_sim/control_command.h"
#include "sim/model/controller.h"

namespace kelo::sim::umockdev {

// Carries out one line of the control FIFO on its controller: the user's
// presses and cable, another program holding the port, a fault armed for a
// coming phase. The same on every face of the model (kelo-sim, kelo-gadget),
// so that a test's line means the same on each. `log` tells what was done.
void carry_out(const ControlCommand& command, Controller& controller,
               const std::function<void(const std::string&)>& log);

}  // namespace kelo::sim::umockdev
