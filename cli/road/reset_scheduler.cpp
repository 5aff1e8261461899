/*
 * Runs a ResetPlan to its end and returns one outcome for each planned reset. The sessions are
 * made up front; a driver thread then starts the resets while the calling thread runs main_loop,
 * where the interrupt watch can reach every session's stop switch. When the last reset has ended,
 * the driver cancels the watch through that loop, which lets the calling thread go on and return.
 */
#include "cli/road/reset_scheduler.h"

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/use_future.hpp>
#include <exception>
#include <memory>
#include <thread>

#include "cli/road/controller_session.h"
#include "cli/terminal/interrupt_watch.h"

namespace kelo::cli {

namespace {

// One reset on the calling thread, with an event loop of its own: the device
// link blocks its thread during serial reads and USB transfers.
ResetOutcome run_one(ControllerSession& session, const ConnectedController& controller, Reporter& reporter,
                     const std::string& who) {
  reporter.reset_started(who, controller);
  ResetOutcome outcome;
  try {
    asio::io_context context;
    auto result = asio::co_spawn(context, reset_controller(session, reporter, who), asio::use_future);
    context.run();
    // get() rethrows what the coroutine threw, so it reaches the catch below and becomes a Failed
    // outcome.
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

}  // namespace

std::vector<ResetOutcome> run_resets(const ResetPlatform& platform, const ResetPlan& plan,
                                     Reporter& reporter) {
  // This order fixes the index that sessions, outcomes and names share.
  std::vector<const PlannedReset*> planned;
  for (const auto& reset : plan.together) planned.push_back(&reset);
  for (const auto& reset : plan.one_by_one) planned.push_back(&reset);

  const auto who = [&](std::size_t index) {
    return plan.name_each ? planned[index]->controller.port : std::string();
  };
  std::vector<std::unique_ptr<ControllerSession>> sessions;
  for (std::size_t i = 0; i < planned.size(); ++i) {
    sessions.push_back(std::make_unique<ControllerSession>(
        platform.serial, platform.usb, platform.clock, planned[i]->scope, platform.resource_dir,
        platform.log != nullptr ? *platform.log : device::RunJournal::none(), who(i)));
  }
  // Sized before the threads start: each writes its own element, so no lock is needed.
  std::vector<ResetOutcome> outcomes(planned.size());

  asio::io_context main_loop;
  InterruptWatch interrupts(main_loop, [&] {
    for (auto& session : sessions) session->stop().interrupt();
  });

  std::thread driver([&] {
    std::vector<std::thread> together;
    for (std::size_t i = 0; i < plan.together.size(); ++i) {
      // `i` is copied, as the loop moves on while the thread runs.
      together.emplace_back(
          [&, i] { outcomes[i] = run_one(*sessions[i], planned[i]->controller, reporter, who(i)); });
    }
    // The rest must wait: their USB scope admits any device, including one still being reset here.
    for (auto& thread : together) thread.join();
    for (std::size_t i = plan.together.size(); i < planned.size(); ++i) {
      if (sessions[i]->stop().interrupted()) {
        outcomes[i] = {ResetResult::Interrupted, ResetStep::Finding, std::nullopt, "not started", {}, {}};
        reporter.finished(who(i), outcomes[i]);
        continue;
      }
      outcomes[i] = run_one(*sessions[i], planned[i]->controller, reporter, who(i));
    }
    // Posted, so the watch is cancelled on the loop's own thread; main_loop.run() can then return.
    asio::post(main_loop, [&] { interrupts.cancel(); });
  });
  main_loop.run();
  driver.join();
  return outcomes;
}

}  // namespace kelo::cli
