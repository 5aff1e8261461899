#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "cli/road/connected_controller.h"
#include "cli/road/reset_outcome.h"

namespace kelo::cli {

// The images a reset writes, by the digests their SHA256SUMS lists: each
// reset checks the files against them before anything is erased.
struct ImageDigests {
  std::optional<std::string> setup;  // 64 hex digits
  std::optional<std::string> program;
};

// One controller's reset as a production record keeps it.
struct ResetRecord {
  ConnectedController controller;
  std::chrono::system_clock::time_point started;
  std::chrono::system_clock::time_point finished;
  ResetOutcome outcome;
  ImageDigests images;
};

// One compact JSON object: serial, model, usbPath, port, started, finished
// (UTC, ISO 8601), result ("done" or "failed"), error (the DeviceError or
// null), step, cause, verified, setupSha256, programSha256, seconds.
std::string record_line(const ResetRecord& record);

// true when both images were read back and found equal; the reason when
// one was written without a read-back ("plain-dfu", "upload-not-allowed",
// "upload-refused"); false otherwise (an image not written to its end).
// A reset that did not end done is never true.
std::string verified_json(const ResetOutcome& outcome);

}  // namespace kelo::cli
