/*
 * Carries a run from parsed options to an exit status. Diagnosis and listing return early; the
 * erasing paths first check the images and the drivers, then pass refusal(), which asks unless
 * --yes was given. After that a watch run hands over to the bench until it is interrupted, while
 * an ordinary run narrows the serial listing to the chosen controllers, turns them into a
 * ResetPlan and gives that to run_resets. The outcomes come back by position in the plan, which
 * the summary relies on to pair them with their controllers.
 */
#include "cli/reset_command.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "cli/diagnose/diagnose_command.h"
#include "cli/drivers/driver_hint.h"
#include "cli/exit_status.h"
#include "cli/output/json_lines.h"
#include "cli/output/text_lines.h"
#include "cli/bench/bench_watch.h"
#include "cli/terminal/interruptible.h"

namespace kelo::cli {

namespace {

void print_lines(std::FILE* out, const std::vector<std::string>& lines) {
  for (const auto& line : lines) std::fprintf(out, "%s\n", line.c_str());
  // Flushed at once, so that lines sent to a pipe or a file do not linger in the stdio buffer.
  std::fflush(out);
}

std::vector<ConnectedController> listed_controllers(device::SerialBackend& serial) {
  auto ports = serial.list_ports();
  if (!ports) return {};  // a listing that fails shows no controller
  return connected_controllers(*ports);
}

// Both images must be there before any controller is touched.
std::expected<void, std::string> images_present(const std::filesystem::path& resource_dir) {
  for (const char* name : {"firmware/setup.bin", "firmware/program.bin"}) {
    // The overload with an error code does not throw: a path that cannot be examined counts as not
    // found.
    std::error_code error;
    if (!std::filesystem::is_regular_file(resource_dir / name, error))
      return std::unexpected(std::string(name) + " not found in " + resource_dir.string());
  }
  return {};
}

// Neither a failed check nor a missing driver stops the run: both become warnings and the step
// still ends as done. The empty name is used because the check belongs to no single controller.
void check_drivers(CommandContext& context) {
  context.reporter.step_started({}, ResetStep::DriverCheck);
  const auto present = context.drivers.check_drivers();
  // Two layers: no value means the check itself failed, while a value of false means it ran and
  // found no driver.
  if (!present) {
    context.reporter.warning("the driver check failed: " + present.error());
  } else if (!*present) {
    context.reporter.warning(driver_installation_hint());
  }
  context.reporter.step_done({}, ResetStep::DriverCheck);
}

// The controllers to reset and how: one (--port, or the first listed) or
// every one (--all). Each keeps to its own place on the bus when the
// listing gives one; with --all, those without are reset alone afterwards.
ResetPlan plan_resets(const CliOptions& options, const std::vector<ConnectedController>& chosen) {
  ResetPlan plan;
  plan.name_each = options.all;
  if (!options.all) {
    // `chosen` must not be empty here; run_command returns before planning when nothing was found.
    const auto& controller = chosen.front();
    plan.together.push_back({controller, controller.usb_path ? ControllerScope::at(*controller.usb_path)
                                                             : ControllerScope::everything()});
    return plan;
  }
  // Two listed ports may share one USB path, and two resets with the same scope would then work on
  // the same device at once. The first port listed is kept: COM3 and COM4 both at "1-2" give one
  // reset, for COM3.
  std::set<std::string> paths;
  for (const auto& controller : chosen) {
    if (!controller.usb_path) {
      plan.one_by_one.push_back({controller, ControllerScope::unplaced()});
    } else if (paths.insert(*controller.usb_path).second) {
      plan.together.push_back({controller, ControllerScope::at(*controller.usb_path)});
    }
  }
  return plan;
}

// `cause` says what was looked for and what is attached instead, if anything.
int not_found(CommandContext& context, std::string cause = {}) {
  context.reporter.finished({}, {ResetResult::NoController,
                                 ResetStep::Finding,
                                 device::DeviceError::NotFound,
                                 std::move(cause),
                                 {},
                                 {}});
  return kExitNoController;
}

// "no controller on COM7; attached: COM3 (serial KV-000001, normal mode, USB 1-2)"
std::string port_missed(const std::string& port, const std::vector<ConnectedController>& attached) {
  std::string text = "no controller on " + port + "; ";
  if (attached.empty()) return text + "none is attached";
  text += "attached: ";
  for (std::size_t i = 0; i < attached.size(); ++i) {
    if (i > 0) text += ", ";
    text += attached_text(attached[i]);
  }
  return text;
}

// The closing table's order: the bench's slots, a reset's rows in the order they ended.
void sort_into_slot_order(std::vector<ResetSummary>& rows) {
  // Stable, because two resets of the same port and place compare as equal and must keep the order
  // they came in.
  std::ranges::stable_sort(rows, [](const ResetSummary& left, const ResetSummary& right) {
    return in_slot_order(left.controller, right.controller);
  });
}

// An outcome does not name its controller, so the two are matched by position: run_resets numbers
// `together` first, then `one_by_one`, and this loop must do the same. With two resets together
// and one alone, outcomes[2] belongs to one_by_one[0]. Sorting has to wait until the pairs are
// made.
std::vector<ResetSummary> summary_rows(const ResetPlan& plan, const std::vector<ResetOutcome>& outcomes) {
  std::vector<ResetSummary> rows;
  std::size_t index = 0;
  for (const auto* part : {&plan.together, &plan.one_by_one}) {
    for (const auto& reset : *part) rows.push_back({reset.controller, outcomes[index++]});
  }
  sort_into_slot_order(rows);
  return rows;
}

// --watch: every controller plugged in, until Ctrl-C; then the table of
// every reset of the run, and 130.
int watch_bench(CommandContext& context) {
  device::Clock& poll_clock = context.watch_clock != nullptr ? *context.watch_clock : context.platform.clock;
  BenchWatch watch(context.platform, poll_clock, context.reporter);
  context.reporter.note({}, "watching for controllers: each one plugged in is reset; Ctrl-C ends");
  std::vector<ResetSummary> resets;
  // The first callable fills `resets` by reference, so the rows are sorted and shown after this
  // call has returned.
  run_interruptible([&] { resets = watch.run(); }, [&] { watch.stop(); });
  sort_into_slot_order(resets);
  context.reporter.summary(resets);
  // The status stays the same whether the resets succeeded or failed; the table tells them apart.
  return kExitInterrupted;
}

std::string confirmation_question(const CliOptions& options, const std::vector<ConnectedController>& chosen) {
  // Tested first because a watch run passes an empty list, which would otherwise end in a question
  // about "all 0 controllers".
  if (options.watch) return "Erase every controller plugged in from now on and reset it, until Ctrl-C?";
  if (chosen.size() == 1) return "Erase the controller on " + chosen.front().port + " and reset it?";
  return "Erase all " + std::to_string(chosen.size()) + " controllers and reset them?";
}

// Asks before anything is erased, unless --yes: the exit status when the
// reset is not to go on.
std::optional<int> refusal(const CliOptions& options, const std::vector<ConnectedController>& chosen,
                           CommandContext& context) {
  if (options.yes) return std::nullopt;
  // Without a terminal the run ends here instead of waiting for an answer or taking silence for
  // consent. With --yes this test is not reached, so unattended runs need no terminal.
  if (!context.terminal.can_ask()) {
    context.reporter.warning("refusing to erase without a confirmation: no terminal to ask on (add --yes)");
    return kExitUsage;
  }
  if (!context.terminal.confirm(confirmation_question(options, chosen))) {
    context.reporter.warning("not confirmed: nothing was changed");
    return kExitNotConfirmed;
  }
  return std::nullopt;
}

}  // namespace

int run_command(const CliOptions& options, CommandContext& context) {
  if (options.diagnose) return run_diagnose_command(options.json, context);
  if (options.list) {
    const auto controllers = listed_controllers(context.platform.serial);
    // Tested before emptiness, so a script asking for JSON does not get the plain sentence when
    // nothing is attached; the exit status still tells the two cases apart.
    if (options.json) {
      print_lines(context.out, {json_controllers(controllers)});
    } else if (controllers.empty()) {
      print_lines(context.out, {"no controller connected"});
    } else {
      print_lines(context.out, controller_table(controllers));
    }
    return controllers.empty() ? kExitNoController : kExitDone;
  }

  const auto images = images_present(context.platform.resource_dir);
  if (!images) {
    // Reported as a reset that ended in the setup image step, although none was started, so the
    // reporter hears of the failure in the usual form.
    context.reporter.finished({}, {ResetResult::Failed,
                                   ResetStep::SetupImage,
                                   device::DeviceError::FileNotFound,
                                   images.error(),
                                   {},
                                   {}});
    return kExitFailed;
  }

  check_drivers(context);

  if (options.watch) {
    // The list is empty because the controllers are not known yet: this one answer covers all that
    // are plugged in later.
    if (const auto status = refusal(options, {}, context)) return *status;
    return watch_bench(context);
  }

  context.reporter.step_started({}, ResetStep::Finding);
  auto chosen = listed_controllers(context.platform.serial);
  if (options.port) {
    // Copied before the filter below empties the list, so that the message for a missed port can
    // still name what is attached.
    const auto attached = chosen;
    std::erase_if(chosen,
                  [&](const ConnectedController& controller) { return controller.port != *options.port; });
    if (chosen.empty()) return not_found(context, port_missed(*options.port, attached));
  } else if (!options.all && !chosen.empty()) {
    chosen.resize(1);  // the first match, as the wizard takes it
  }
  // With --port an empty choice has already returned above, so here the listing itself was empty
  // or failed and there is no cause to add.
  if (chosen.empty()) return not_found(context);
  context.reporter.controllers_found(chosen);
  context.reporter.step_done({}, ResetStep::Finding);

  // Asked after the chosen controllers were reported and before the plan runs, so a refusal leaves
  // them untouched.
  if (const auto status = refusal(options, chosen, context)) return *status;

  const ResetPlan plan = plan_resets(options, chosen);
  const auto outcomes = run_resets(context.platform, plan, context.reporter);
  if (options.all) context.reporter.summary(summary_rows(plan, outcomes));
  return exit_status_of(outcomes);
}

}  // namespace kelo::cli
