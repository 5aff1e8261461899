#pragma once

#include <cstdint>
#include <string_view>

namespace kelo::cli {

// The steps of one reset, in the wizard's order.
enum class ResetStep : std::uint8_t {
  DriverCheck,
  Finding,         // the controller is looked for
  NormalMode,      // a controller found in its boot loader is restarted by hand (one press)
  BootMode,        // the 1200-baud touch
  ManualBootMode,  // the touch failed: the user presses reset twice
  SetupImage,
  StatusReports,
  ProgramImage,
};

// "setup image": for people.
std::string_view step_title(ResetStep step) noexcept;
// "setup-image": for scripts (the JSON lines).
std::string_view step_id(ResetStep step) noexcept;

}  // namespace kelo::cli
