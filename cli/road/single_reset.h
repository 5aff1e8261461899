#pragma once

#include <string>

#include "cli/output/reporter.h"
#include "cli/road/connected_controller.h"
#include "cli/road/controller_session.h"
#include "cli/road/reset_outcome.h"

namespace kelo::cli {

// One controller's reset on the calling thread, told to `reporter` from
// reset_started() to finished(), with an event loop of its own: the device
// link blocks its thread during serial reads and USB transfers.
ResetOutcome run_reset(ControllerSession& session, const ConnectedController& controller, Reporter& reporter,
                       const std::string& who);

}  // namespace kelo::cli
