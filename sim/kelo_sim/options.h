#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelo::sim::umockdev {

// kelo-sim [--scenario NAME] [--flash-dump FILE] [--time-scale X] [--verbose] -- PROGRAM [ARGS...]
// kelo-sim --list
struct Options {
  std::string scenario = "normal";
  std::optional<std::filesystem::path> flash_dump;
  // Multiplies every device timing of the scenario (2: twice as slow).
  double time_scale = 1.0;
  bool verbose = false;
  bool list = false;
  bool help = false;
  std::vector<std::string> program;  // the program and its arguments
};

// arguments excludes the program name. environment_time_scale is the value
// of KELO_SIM_TIME_SCALE when set; the option wins over it.
std::expected<Options, std::string> parse_options(std::span<const std::string> arguments,
                                                  std::optional<std::string> environment_time_scale);

const char* usage_text();

}  // namespace kelo::sim::umockdev
