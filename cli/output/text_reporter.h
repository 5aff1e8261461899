#pragma once

#include <cstdio>
#include <map>
#include <mutex>

#include "cli/output/reporter.h"

namespace kelo::cli {

// Lines for people. On a terminal an image write of a single reset is a bar
// redrawn in place; otherwise (a pipe, a log, several resets at once) it is
// a line at each quarter.
class TextReporter final : public Reporter {
 public:
  TextReporter(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}

  void controllers_found(const std::vector<ConnectedController>& controllers) override;
  void reset_started(const std::string&, const ConnectedController&) override {}
  void step_started(const std::string& who, ResetStep step) override;
  void step_progress(const std::string& who, ResetStep step, double fraction) override;
  void step_done(const std::string& who, ResetStep step) override;
  void status_report(const std::string& who, device::InstallStatus status) override;
  void user_action(const std::string& who, std::string_view request) override;
  void note(const std::string& who, std::string_view text) override;
  void warning(std::string_view text) override;
  void finished(const std::string& who, const ResetOutcome& outcome) override;
  void summary(const std::vector<ResetSummary>& resets) override;

 private:
  void line(const std::string& text);  // with the lock held

  std::mutex mutex_;
  std::FILE* out_;
  bool terminal_;
  bool bar_open_ = false;
  std::map<std::string, int> quarters_shown_;
};

}  // namespace kelo::cli
