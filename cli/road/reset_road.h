#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>
#include <string>

#include "cli/output/reporter.h"
#include "cli/road/controller_session.h"
#include "cli/road/reset_outcome.h"

namespace kelo::cli {

// The reset of one controller along the wizard's road, from the controller
// found to the program image: a controller found in its boot loader is
// restarted by hand first (one press); the 1200-baud touch, or two presses
// when it fails; the setup image; its status reports; the program image.
// Waits for the user have no bound of their own; the session's stop switch
// ends them, and everything else, with an Interrupted outcome.
asio::awaitable<ResetOutcome> reset_controller(ControllerSession& session, Reporter& reporter,
                                               std::string who);

}  // namespace kelo::cli
