/*
 * Maps each reset step to two fixed strings, a title and an identifier. Neither switch has a
 * default case, so a compiler that warns about unhandled enumerators can point out a step added
 * without its strings.
 */
#include "cli/road/reset_step.h"

namespace kelo::cli {

std::string_view step_title(ResetStep step) noexcept {
  switch (step) {
    case ResetStep::DriverCheck:
      return "driver check";
    case ResetStep::Finding:
      return "finding the controller";
    case ResetStep::NormalMode:
      return "normal mode";
    case ResetStep::BootMode:
      return "boot mode";
    case ResetStep::ManualBootMode:
      return "boot mode by hand";
    case ResetStep::SetupImage:
      return "setup image";
    case ResetStep::StatusReports:
      return "status reports";
    case ResetStep::ProgramImage:
      return "program image";
  }
  // Reached by a value outside the enumeration, such as one cast from a number.
  return "?";
}

// The ids are not derived from the titles: Finding is "find" here but "finding the controller"
// there.
std::string_view step_id(ResetStep step) noexcept {
  switch (step) {
    case ResetStep::DriverCheck:
      return "driver-check";
    case ResetStep::Finding:
      return "find";
    case ResetStep::NormalMode:
      return "normal-mode";
    case ResetStep::BootMode:
      return "boot-mode";
    case ResetStep::ManualBootMode:
      return "boot-mode-manual";
    case ResetStep::SetupImage:
      return "setup-image";
    case ResetStep::StatusReports:
      return "status-reports";
    case ResetStep::ProgramImage:
      return "program-image";
  }
  return "?";
}

}  // namespace kelo::cli
