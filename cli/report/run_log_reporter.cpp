/*
 * Passes the events of a reset on to the run log, each as one entry under a word such as "step" or
 * "asked". The wording comes mostly from text_lines, so the log reads much like the plain output.
 * Entries that don't get `who` from there are led by it through led_by_port().
 */
#include "cli/report/run_log_reporter.h"

#include "cli/output/text_lines.h"

namespace kelo::cli {

namespace {

std::string led_by_port(const std::string& who, std::string text) {
  return who.empty() ? text : who + ": " + text;
}

}  // namespace

void RunLogReporter::reset_started(const std::string& who, const ConnectedController& controller) {
  log_.line("reset", led_by_port(who, "resetting " + controller_line(controller)));
}

void RunLogReporter::step_started(const std::string& who, ResetStep step) {
  log_.line("step", step_line(who, step, "started"));
}

void RunLogReporter::step_done(const std::string& who, ResetStep step) {
  log_.line("step", step_line(who, step, "done"));
}

void RunLogReporter::status_report(const std::string& who, device::InstallStatus status) {
  log_.line("install-status", status_line(who, status));
}

void RunLogReporter::user_action(const std::string& who, std::string_view request) {
  log_.line("asked", led_by_port(who, std::string(request)));
}

void RunLogReporter::note(const std::string& who, std::string_view text) {
  // Goes through the log's own note(), with no word given here.
  log_.note(led_by_port(who, std::string(text)));
}

void RunLogReporter::warning(std::string_view text) { log_.line("warning", text); }

void RunLogReporter::finished(const std::string& who, const ResetOutcome& outcome) {
  // Anything but Done goes under "failure", an interruption or a missing controller included.
  log_.line(outcome.result == ResetResult::Done ? "result" : "failure", outcome_line(who, outcome));
}

}  // namespace kelo::cli
