/*
 * Flattens the plan into one list, `together` first, and uses the position in it as the index of
 * the session, outcome and name alike, so these must keep the same order. The first group runs in
 * parallel; the rest follow one by one once its threads are joined.
 */
#include "cli/bench/reset_scheduler.h"

#include <memory>
#include <thread>

#include "cli/road/controller_session.h"
#include "cli/road/single_reset.h"
#include "cli/terminal/interruptible.h"

namespace kelo::cli {

std::vector<ResetOutcome> run_resets(const ResetPlatform& platform, const ResetPlan& plan,
                                     Reporter& reporter) {
  std::vector<const PlannedReset*> planned;
  for (const auto& reset : plan.together) planned.push_back(&reset);
  for (const auto& reset : plan.one_by_one) planned.push_back(&reset);

  const auto who = [&](std::size_t index) {
    return plan.name_each ? planned[index]->controller.port : std::string();
  };
  // Filled before any reset starts, so the interrupt callback can walk it while resets run.
  std::vector<std::unique_ptr<ControllerSession>> sessions;
  for (std::size_t i = 0; i < planned.size(); ++i) {
    sessions.push_back(std::make_unique<ControllerSession>(
        platform.serial, platform.usb, platform.clock, planned[i]->scope, platform.resource_dir,
        platform.log != nullptr ? *platform.log : device::RunJournal::none(), who(i)));
  }
  // Sized up front so that each thread writes its own element without a lock.
  std::vector<ResetOutcome> outcomes(planned.size());

  run_interruptible(
      [&] {
        std::vector<std::thread> together;
        for (std::size_t i = 0; i < plan.together.size(); ++i) {
          // `i` is captured by value because the loop advances it while the thread runs.
          together.emplace_back(
              [&, i] { outcomes[i] = run_reset(*sessions[i], planned[i]->controller, reporter, who(i)); });
        }
        for (auto& thread : together) thread.join();
        for (std::size_t i = plan.together.size(); i < planned.size(); ++i) {
          // An interrupt sets the switch of sessions not yet begun too, which is how they are
          // skipped here.
          if (sessions[i]->stop().interrupted()) {
            outcomes[i] = {ResetResult::Interrupted, ResetStep::Finding, std::nullopt, "not started", {}, {}};
            reporter.finished(who(i), outcomes[i]);
            continue;
          }
          outcomes[i] = run_reset(*sessions[i], planned[i]->controller, reporter, who(i));
        }
      },
      [&] {
        for (auto& session : sessions) session->stop().interrupt();
      });
  return outcomes;
}

}  // namespace kelo::cli
