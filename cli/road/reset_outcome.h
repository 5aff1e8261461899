#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "cli/road/reset_step.h"
#include "device/device_error.h"

namespace kelo::cli {

enum class ResetResult : std::uint8_t { Done, Failed, Interrupted, NoController };

// How one controller's reset ended, and where.
struct ResetOutcome {
  ResetResult result = ResetResult::Done;
  ResetStep step = ResetStep::Finding;       // the step it ended in
  std::optional<device::DeviceError> error;  // the device link's answer, when it gave one
  std::string cause;                         // why, as far as is known
  std::chrono::milliseconds elapsed{0};
};

}  // namespace kelo::cli
