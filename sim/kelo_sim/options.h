#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelo::sim::umockdev {

// kelo-sim [--scenario NAME] [--controllers N] [--flash-dump FILE] [--time-scale X] [--verbose] -- PROGRAM
// [ARGS...] kelo-sim --list
// kelo-sim [--scenario NAME] [--time-scale X] --print-floor SETUP PROGRAM

// The images of --print-floor: the setup image, then the program image.
struct FloorImages {
  std::filesystem::path setup;
  std::filesystem::path program;
};

struct Options {
  std::string scenario = "normal";
  // The scenario of each controller, in bus order: one name for all of them,
  // or a comma-separated list with one name per controller.
  std::vector<std::string> scenario_names{"normal"};
  // How many controllers share the bus, each on its own hub port.
  int controllers = 1;
  std::optional<std::filesystem::path> flash_dump;
  // Multiplies every device timing of the scenario (2: twice as slow).
  double time_scale = 1.0;
  bool verbose = false;
  bool list = false;
  bool help = false;
  // The controller's own times in one whole reset with these images,
  // printed instead of running a program.
  std::optional<FloorImages> print_floor;
  std::vector<std::string> program;  // the program and its arguments
};

inline constexpr int kMaxControllers = 16;

// The flash dump of controller `index` (from 0): FILE itself for a single
// controller, FILE.1, FILE.2, ... when there are several.
std::filesystem::path flash_dump_path(const std::filesystem::path& file, int index, int controllers);

// arguments excludes the program name. environment_time_scale is the value
// of KELO_SIM_TIME_SCALE when set; the option wins over it.
std::expected<Options, std::string> parse_options(std::span<const std::string> arguments,
                                                  std::optional<std::string> environment_time_scale);

const char* usage_text();

}  // namespace kelo::sim::umockdev
