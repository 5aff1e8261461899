/*
 * Turns the events of a reset run into JSON lines on out_, flushing each as it is written. The
 * public handlers take mutex_ first and then use line() and owner(), which rely on that lock and
 * take none themselves. reset_started() prints nothing: it stores which controller `who` stands
 * for, and the later lines look that up. Progress is thinned out through tenths_shown_, which
 * step_started() resets for its step.
 */
#include "cli/output/json_reporter.h"

#include <cmath>

#include "cli/output/json_lines.h"

namespace kelo::cli {

// Flushed per line because a pipe is usually block buffered: a script would otherwise see events
// late and in bursts.
void JsonReporter::line(const std::string& text) {
  std::fputs(text.c_str(), out_);
  std::fputc('\n', out_);
  std::fflush(out_);
}

LineOwner JsonReporter::owner(const std::string& who) const {
  // A `who` without a reset_started() is taken as the port itself, with the USB path unknown. An
  // empty `who` then gives an empty port, the run as a whole.
  if (const auto known = owners_.find(who); known != owners_.end()) return known->second;
  return {who, std::nullopt};
}

void JsonReporter::reset_started(const std::string& who, const ConnectedController& controller) {
  std::lock_guard lock(mutex_);
  owners_[who] = {controller.port, controller.usb_path};
}

void JsonReporter::controllers_found(const std::vector<ConnectedController>& controllers) {
  std::lock_guard lock(mutex_);
  line(json_controllers(controllers));
}

void JsonReporter::step_started(const std::string& who, ResetStep step) {
  std::lock_guard lock(mutex_);
  // A step that starts again reports its progress from the beginning, not only beyond the tenth
  // reached before.
  tenths_shown_.erase(progress_key(who, step));
  line(json_step(owner(who), step, "started"));
}

void JsonReporter::step_progress(const std::string& who, ResetStep step, double fraction) {
  std::lock_guard lock(mutex_);
  const int tenth = static_cast<int>(std::floor(fraction * 10));
  // Starting at -1 lets a first report of 0.0 (tenth 0) through. After 0.37 (tenth 3), 0.39 prints
  // nothing and 0.41 does; a jump from 0.12 to 0.55 gives a single line, carrying the fraction as
  // reported.
  auto [shown, fresh] = tenths_shown_.try_emplace(progress_key(who, step), -1);
  if (tenth <= shown->second) return;
  shown->second = tenth;
  line(json_progress(owner(who), step, fraction));
}

void JsonReporter::step_done(const std::string& who, ResetStep step) {
  std::lock_guard lock(mutex_);
  line(json_step(owner(who), step, "done"));
}

void JsonReporter::status_report(const std::string& who, device::InstallStatus status) {
  std::lock_guard lock(mutex_);
  line(json_status_report(owner(who), status));
}

void JsonReporter::user_action(const std::string& who, std::string_view request) {
  std::lock_guard lock(mutex_);
  line(json_user_action(owner(who), request));
}

void JsonReporter::note(const std::string& who, std::string_view text) {
  std::lock_guard lock(mutex_);
  line(json_note(owner(who), text));
}

void JsonReporter::warning(std::string_view text) {
  std::lock_guard lock(mutex_);
  line(json_warning(text));
}

void JsonReporter::finished(const std::string& who, const ResetOutcome& outcome) {
  std::lock_guard lock(mutex_);
  line(json_result(owner(who), outcome));
}

void JsonReporter::summary(const std::vector<ResetSummary>& resets) {
  std::lock_guard lock(mutex_);
  line(json_summary(resets));
}

}  // namespace kelo::cli
