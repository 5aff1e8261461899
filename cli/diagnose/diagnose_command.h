#pragma once

#include <cstdio>

#include "cli/diagnose/gather_diagnosis.h"
#include "cli/reset_command.h"

namespace kelo::cli {

// kelo-reset --diagnose [--json]: what the tool sees, printed to `out` as
// text or as one JSON object. Sections that cannot be read say so; the
// status is kExitDone once the report is printed.
int print_diagnosis(bool json, DiagnosisSources& sources, std::FILE* out);

// The same on the command's serial and USB backends and driver check, with
// the platform's own facts.
int run_diagnose_command(bool json, CommandContext& context);

}  // namespace kelo::cli
