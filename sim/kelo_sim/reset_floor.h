#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "sim/model/controller_config.h"

namespace kelo::sim::umockdev {

// What `kelo-sim --print-floor` prints: the controller's own times in one
// whole reset with these two images (sim/model/reset_timing.h), one
// "name milliseconds" line each, from the same configuration the emulated
// controller runs on. The error names an image whose size cannot be read.
std::expected<std::string, std::string> reset_floor_lines(const ControllerConfig& config,
                                                          const std::filesystem::path& setup_image,
                                                          const std::filesystem::path& program_image);

}  // namespace kelo::sim::umockdev
