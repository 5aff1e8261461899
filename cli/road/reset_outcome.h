#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "cli/road/reset_step.h"
#include "device/device_error.h"
#include "device/flash_progress.h"

namespace kelo::cli {

enum class ResetResult : std::uint8_t { Done, Failed, Interrupted, NoController };

// What became of each written image's read-back; nothing for an image
// that was not written to its end.
struct ImageReadBacks {
  std::optional<device::ReadBack> setup;
  std::optional<device::ReadBack> program;
};

// How one controller's reset ended, and where.
struct ResetOutcome {
  ResetResult result = ResetResult::Done;
  ResetStep step = ResetStep::Finding;       // the step it ended in
  std::optional<device::DeviceError> error;  // the device link's answer, when it gave one
  std::string cause;                         // why, as far as is known
  std::chrono::milliseconds elapsed{0};
  ImageReadBacks read_backs;
};

}  // namespace kelo::cli
