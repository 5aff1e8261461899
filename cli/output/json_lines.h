#pragma once

#include <string>
#include <vector>

#include "cli/output/reporter.h"

namespace kelo::cli {

// The JSON lines of --json: one compact object per line, for scripts. Every
// object of a reset carries "controller" (the port) once it is known.
std::string json_controllers(const std::vector<ConnectedController>& controllers);
std::string json_step(const std::string& who, ResetStep step, std::string_view status);
std::string json_progress(const std::string& who, ResetStep step, double fraction);
std::string json_status_report(const std::string& who, device::InstallStatus status);
std::string json_user_action(const std::string& who, std::string_view request);
std::string json_note(const std::string& who, std::string_view text);
std::string json_warning(std::string_view text);
std::string json_result(const std::string& who, const ResetOutcome& outcome);
std::string json_summary(const std::vector<ResetSummary>& resets);

// The word for a result: "done", "failed", "interrupted", "no-controller".
std::string_view result_id(ResetResult result) noexcept;

}  // namespace kelo::cli
