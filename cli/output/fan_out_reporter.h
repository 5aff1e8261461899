#pragma once

#include <vector>

#include "cli/output/reporter.h"

namespace kelo::cli {

// Tells each of several reporters everything, in the order given: the
// screen, the report file, the run log.
class FanOutReporter final : public Reporter {
 public:
  explicit FanOutReporter(std::vector<Reporter*> reporters) : reporters_(std::move(reporters)) {}

  void controllers_found(const std::vector<ConnectedController>& controllers) override {
    for (auto* reporter : reporters_) reporter->controllers_found(controllers);
  }
  void reset_started(const std::string& who, const ConnectedController& controller) override {
    for (auto* reporter : reporters_) reporter->reset_started(who, controller);
  }
  void step_started(const std::string& who, ResetStep step) override {
    for (auto* reporter : reporters_) reporter->step_started(who, step);
  }
  void step_progress(const std::string& who, ResetStep step, double fraction) override {
    for (auto* reporter : reporters_) reporter->step_progress(who, step, fraction);
  }
  void step_done(const std::string& who, ResetStep step) override {
    for (auto* reporter : reporters_) reporter->step_done(who, step);
  }
  void status_report(const std::string& who, device::InstallStatus status) override {
    for (auto* reporter : reporters_) reporter->status_report(who, status);
  }
  void user_action(const std::string& who, std::string_view request) override {
    for (auto* reporter : reporters_) reporter->user_action(who, request);
  }
  void note(const std::string& who, std::string_view text) override {
    for (auto* reporter : reporters_) reporter->note(who, text);
  }
  void warning(std::string_view text) override {
    for (auto* reporter : reporters_) reporter->warning(text);
  }
  void finished(const std::string& who, const ResetOutcome& outcome) override {
    for (auto* reporter : reporters_) reporter->finished(who, outcome);
  }
  void summary(const std::vector<ResetSummary>& resets) override {
    for (auto* reporter : reporters_) reporter->summary(resets);
  }

 private:
  std::vector<Reporter*> reporters_;
};

}  // namespace kelo::cli
