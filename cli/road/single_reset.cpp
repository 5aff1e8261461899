#include "cli/road/single_reset.h"

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <exception>

#include "cli/road/reset_road.h"

namespace kelo::cli {

ResetOutcome run_reset(ControllerSession& session, const ConnectedController& controller, Reporter& reporter,
                       const std::string& who) {
  reporter.reset_started(who, controller);
  ResetOutcome outcome;
  try {
    asio::io_context context;
    auto result = asio::co_spawn(context, reset_controller(session, reporter, who), asio::use_future);
    context.run();
    outcome = result.get();
  } catch (const std::exception& error) {
    outcome = {ResetResult::Failed,
               ResetStep::Finding,
               std::nullopt,
               std::string("internal error: ") + error.what(),
               {},
               {}};
  }
  if (session.stop().interrupted() && outcome.result != ResetResult::Done)
    outcome.result = ResetResult::Interrupted;
  reporter.finished(who, outcome);
  return outcome;
}

}  // namespace kelo::cli
