/*
 * Declares the reporter that writes each event as a line of JSON. Its handlers may be called from
 * several threads, so the stream and both maps are used under one mutex.
 */
#pragma once

#include <cstdio>
#include <map>
#include <mutex>

#include "cli/output/json_lines.h"
#include "cli/output/reporter.h"

namespace kelo::cli {

// One JSON object per line (--json).
class JsonReporter final : public Reporter {
 public:
  // `out` is borrowed: it must stay open as long as the reporter is used, and is not closed here.
  explicit JsonReporter(std::FILE* out) : out_(out) {}

  void controllers_found(const std::vector<ConnectedController>& controllers) override;
  void reset_started(const std::string& who, const ConnectedController& controller) override;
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
  void line(const std::string& text);
  LineOwner owner(const std::string& who) const;  // with the lock held

  // Not recursive, so a handler that holds it must not call another handler.
  std::mutex mutex_;
  std::FILE* out_;
  // Highest tenth printed so far, by progress_key(), so resets running side by side don't hide
  // each other's progress.
  std::map<std::string, int> tenths_shown_;
  std::map<std::string, LineOwner> owners_;  // by `who`, from reset_started()
};

}  // namespace kelo::cli
