/*
 * Turns the calls a reset makes on its reporter into a list of short text lines that a test can
 * search afterwards or react to while the reset runs. Nearly every override builds one line and
 * gives it to add(), which stores it and then calls on_line; progress only updates a number. Set
 * on_line before the reset starts, since it is read without the lock.
 */
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "cli/output/reporter.h"

namespace kelo::test {

// Keeps what a reset reports as short lines ("started setup-image",
// "report MemoryInitStart", "user ...") and lets a test act at each one, as
// the person at the bench would.
class RecordingReporter final : public cli::Reporter {
 public:
  std::vector<std::string> lines;
  std::function<void(const std::string& line)> on_line;
  // Below any real fraction, so a test can tell that no progress was reported.
  double last_progress = -1;

  void controllers_found(const std::vector<cli::ConnectedController>&) override { add("found"); }
  void reset_started(const std::string&, const cli::ConnectedController& controller) override {
    add("resetting " + controller.port);
  }
  void step_started(const std::string&, cli::ResetStep step) override {
    add("started " + std::string(cli::step_id(step)));
  }
  // Adds no line, so frequent progress neither fills the list nor triggers on_line.
  void step_progress(const std::string&, cli::ResetStep, double fraction) override {
    std::lock_guard lock(mutex_);
    last_progress = fraction;
  }
  void step_done(const std::string&, cli::ResetStep step) override {
    add("done " + std::string(cli::step_id(step)));
  }
  void status_report(const std::string&, device::InstallStatus status) override {
    add("report " + std::string(device::to_string(status)));
  }
  void user_action(const std::string&, std::string_view request) override {
    add("user " + std::string(request));
  }
  void note(const std::string&, std::string_view text) override { add("note " + std::string(text)); }
  void warning(std::string_view text) override { add("warning " + std::string(text)); }
  void finished(const std::string&, const cli::ResetOutcome&) override { add("finished"); }
  void summary(const std::vector<cli::ResetSummary>&) override { add("summary"); }

  // Matches the start of a line: "started" finds any step, "started setup-image" just that one.
  bool saw(const std::string& prefix) const {
    for (const auto& line : lines) {
      if (line.starts_with(prefix)) return true;
    }
    return false;
  }

 private:
  void add(std::string line) {
    {
      // The lock ends before on_line runs. A callback may cause further reports on the same
      // thread, and std::mutex cannot be locked twice by one thread.
      std::lock_guard lock(mutex_);
      lines.push_back(line);
    }
    if (on_line) on_line(line);
  }
  std::mutex mutex_;
};

}  // namespace kelo::test
