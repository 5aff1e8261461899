/*
 * Prints the events of a run as plain lines, using the texts from text_lines. The handlers lock
 * mutex_ and then call line(), which expects the lock to be held. Progress has two forms: a bar
 * redrawn in place, for a reset without `who` on a terminal, or a line per quarter. bar_open_
 * links the two kinds of output, so that line() first ends a bar still standing on the current
 * row.
 */
#include "cli/output/text_reporter.h"

#include <cmath>

#include "cli/output/text_lines.h"

namespace kelo::cli {

namespace {

constexpr int kBarWidth = 30;

}  // namespace

void TextReporter::line(const std::string& text) {
  // The bar is left without a line end. Without this one, the next text would run on behind its
  // percentage.
  if (bar_open_) std::fputc('\n', out_);
  bar_open_ = false;
  std::fputs(text.c_str(), out_);
  std::fputc('\n', out_);
  std::fflush(out_);
}

void TextReporter::controllers_found(const std::vector<ConnectedController>& controllers) {
  std::lock_guard lock(mutex_);
  for (const auto& controller : controllers) line("found " + controller_line(controller));
}

void TextReporter::step_started(const std::string& who, ResetStep step) {
  std::lock_guard lock(mutex_);
  // Lets a repeated step show its quarters again from 25%.
  quarters_shown_.erase(progress_key(who, step));
  line(step_line(who, step, "..."));
}

void TextReporter::step_progress(const std::string& who, ResetStep step, double fraction) {
  std::lock_guard lock(mutex_);
  if (terminal_ && who.empty()) {
    // Goes back to the start of the row and writes over the last bar. A step's bar keeps its
    // length, so nothing of the old one is left behind.
    std::fputc('\r', out_);
    std::fputs(progress_line(who, step, fraction, kBarWidth).c_str(), out_);
    std::fflush(out_);
    bar_open_ = true;
    return;
  }
  const int quarter = static_cast<int>(std::floor(fraction * 4));
  // A new key starts at 0, so 0% gets no line of its own.
  int& shown = quarters_shown_[progress_key(who, step)];
  // Progress comes at most about ten times a second: a quarter passed
  // between two reports still gets its line.
  while (shown < quarter) {
    ++shown;
    line(step_line(who, step, std::to_string(shown * 25) + "%"));
  }
}

void TextReporter::step_done(const std::string& who, ResetStep step) {
  std::lock_guard lock(mutex_);
  line(step_line(who, step, "done"));
}

void TextReporter::status_report(const std::string& who, device::InstallStatus status) {
  std::lock_guard lock(mutex_);
  line(status_line(who, status));
}

void TextReporter::user_action(const std::string& who, std::string_view request) {
  std::lock_guard lock(mutex_);
  line((who.empty() ? std::string() : who + ": ") + ">>> " + std::string(request));
}

void TextReporter::note(const std::string& who, std::string_view text) {
  std::lock_guard lock(mutex_);
  line((who.empty() ? std::string() : who + ": ") + std::string(text));
}

void TextReporter::warning(std::string_view text) {
  std::lock_guard lock(mutex_);
  line("warning: " + std::string(text));
}

void TextReporter::finished(const std::string& who, const ResetOutcome& outcome) {
  std::lock_guard lock(mutex_);
  line(outcome_line(who, outcome));
}

void TextReporter::summary(const std::vector<ResetSummary>& resets) {
  std::lock_guard lock(mutex_);
  // An empty line sets the table apart; it also ends a bar that is still open.
  line("");
  for (const auto& row : summary_table(resets)) line(row);
  line(totals_line(resets));
}

}  // namespace kelo::cli
