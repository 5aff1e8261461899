#pragma once

#include "cli/output/reporter.h"
#include "host/log/run_log.h"

namespace kelo::cli {

// What kelo-reset tells the run log, the wizard's file in the same folder:
// each reset's controller, its steps and status reports, the requests to
// the person, the notes and warnings, and how it ended. Progress is not
// logged: the device link's note of each written image says what support
// needs.
class RunLogReporter final : public PartialReporter {
 public:
  explicit RunLogReporter(host::RunLog& log) : log_(log) {}

  void reset_started(const std::string& who, const ConnectedController& controller) override;
  void step_started(const std::string& who, ResetStep step) override;
  void step_done(const std::string& who, ResetStep step) override;
  void status_report(const std::string& who, device::InstallStatus status) override;
  void user_action(const std::string& who, std::string_view request) override;
  void note(const std::string& who, std::string_view text) override;
  void warning(std::string_view text) override;
  void finished(const std::string& who, const ResetOutcome& outcome) override;

 private:
  host::RunLog& log_;
};

}  // namespace kelo::cli
