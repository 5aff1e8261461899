#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "cli/output/reporter.h"

namespace kelo::cli {

// The lines kelo-reset prints for people, without their line ends.

// "/dev/ttyACM0  serial KELO-0001  normal mode  Lumo  USB 1-1"
std::string controller_line(const ConnectedController& controller);
// "/dev/ttyACM0 (serial KELO-0001, normal mode, USB 1-1)"
std::string attached_text(const ConnectedController& controller);
// "[setup image] started"; `who`, when given, leads: "/dev/ttyACM0: [setup image] started".
std::string step_line(const std::string& who, ResetStep step, std::string_view what);
// "[status reports] MemoryInitStart"
std::string status_line(const std::string& who, device::InstallStatus status);
// "reset done in 14.2 s", "reset failed in setup image: UploadError (...)", ...
std::string outcome_line(const std::string& who, const ResetOutcome& outcome);
// "[setup image] [##########----------]  50%", width counts the bar's cells.
std::string progress_line(const std::string& who, ResetStep step, double fraction, int width);
// "14.2 s"
std::string seconds_text(std::chrono::milliseconds elapsed);
// "done", "failed: UploadError", "interrupted", "not found"
std::string result_text(const ResetOutcome& outcome);
// The closing table of a bench run: a header, then one row per reset, in
// the order given.
std::vector<std::string> summary_table(const std::vector<ResetSummary>& resets);
// "4 controllers reset: 3 done, 1 failed"; only the results that occur.
std::string totals_line(const std::vector<ResetSummary>& resets);
// The table of --list.
std::vector<std::string> controller_table(const std::vector<ConnectedController>& controllers);

}  // namespace kelo::cli
