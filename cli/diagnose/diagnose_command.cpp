/*
 * Gathers the diagnosis in full, then prints it as one JSON line or as text lines; sections that
 * failed do not change the exit status.
 */
#include "cli/diagnose/diagnose_command.h"

#include "cli/exit_status.h"
#include "cli/output/diagnosis_json.h"
#include "cli/output/diagnosis_text.h"

namespace kelo::cli {

int print_diagnosis(bool json, DiagnosisSources& sources, std::FILE* out) {
  const Diagnosis diagnosis = gather_diagnosis(sources);
  if (json) {
    std::fprintf(out, "%s\n", diagnosis_json(diagnosis).c_str());
  } else {
    for (const auto& line : diagnosis_lines(diagnosis)) std::fprintf(out, "%s\n", line.c_str());
  }
  std::fflush(out);
  return kExitDone;
}

int run_diagnose_command(bool json, CommandContext& context) {
  const auto system = host::make_platform_system_facts();
  // Holds references only, so `system` has to live until the report is printed.
  DiagnosisSources sources{context.platform.serial, context.platform.usb, context.drivers, *system};
  return print_diagnosis(json, sources, context.out);
}

}  // namespace kelo::cli
