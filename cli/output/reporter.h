#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/road/connected_controller.h"
#include "cli/road/reset_outcome.h"
#include "cli/road/reset_step.h"
#include "device/install_status.h"

namespace kelo::cli {

// One finished reset of a bench run, for the closing table.
struct ResetSummary {
  ConnectedController controller;
  ResetOutcome outcome;
};

// Where the resets tell what they do. `who` names the controller (its port)
// when several are reset at once, and is empty otherwise. Implementations
// are called from several threads and keep each line whole.
class Reporter {
 public:
  virtual ~Reporter() = default;
  virtual void controllers_found(const std::vector<ConnectedController>& controllers) = 0;
  // One controller's reset begins; every later call with the same `who`
  // is about `controller` until finished().
  virtual void reset_started(const std::string& who, const ConnectedController& controller) = 0;
  virtual void step_started(const std::string& who, ResetStep step) = 0;
  virtual void step_progress(const std::string& who, ResetStep step, double fraction) = 0;
  virtual void step_done(const std::string& who, ResetStep step) = 0;
  virtual void status_report(const std::string& who, device::InstallStatus status) = 0;
  // Something only the person at the bench can do (press the reset button).
  virtual void user_action(const std::string& who, std::string_view request) = 0;
  // What the reset found and does about it, for the person to know.
  virtual void note(const std::string& who, std::string_view text) = 0;
  virtual void warning(std::string_view text) = 0;
  virtual void finished(const std::string& who, const ResetOutcome& outcome) = 0;
  virtual void summary(const std::vector<ResetSummary>& resets) = 0;
};

// Hears nothing: the base of reporters that keep only part of what is
// told (a record of each reset, the run log), which override just that.
class PartialReporter : public Reporter {
 public:
  void controllers_found(const std::vector<ConnectedController>&) override {}
  void reset_started(const std::string&, const ConnectedController&) override {}
  void step_started(const std::string&, ResetStep) override {}
  void step_progress(const std::string&, ResetStep, double) override {}
  void step_done(const std::string&, ResetStep) override {}
  void status_report(const std::string&, device::InstallStatus) override {}
  void user_action(const std::string&, std::string_view) override {}
  void note(const std::string&, std::string_view) override {}
  void warning(std::string_view) override {}
  void finished(const std::string&, const ResetOutcome&) override {}
  void summary(const std::vector<ResetSummary>&) override {}
};

// The key under which a reporter keeps what it last showed of one
// controller's step.
inline std::string progress_key(const std::string& who, ResetStep step) {
  return who + "/" + std::string(step_id(step));
}

}  // namespace kelo::cli
