#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/output/reporter.h"

namespace kelo::cli {

// The controller a line is about. An empty port is the run as a whole.
struct LineOwner {
  std::string port;
  std::optional<std::string> usb_path;
};

// The JSON lines of --json: one compact object per line, for scripts. Every
// object of a reset leads with "port" and "usbPath" once they are known:
// the same names as in the lists of controllers and the summary.
std::string json_controllers(const std::vector<ConnectedController>& controllers);
std::string json_step(const LineOwner& owner, ResetStep step, std::string_view status);
std::string json_progress(const LineOwner& owner, ResetStep step, double fraction);
std::string json_status_report(const LineOwner& owner, device::InstallStatus status);
std::string json_user_action(const LineOwner& owner, std::string_view request);
std::string json_note(const LineOwner& owner, std::string_view text);
std::string json_warning(std::string_view text);
std::string json_result(const LineOwner& owner, const ResetOutcome& outcome);
std::string json_summary(const std::vector<ResetSummary>& resets);

// The word for a result: "done", "failed", "interrupted", "no-controller".
std::string_view result_id(ResetResult result) noexcept;

}  // namespace kelo::cli
