/*
 * Turns the arguments of kelo-sim into Options, and supplies the usage text and the names of the
 * flash dumps. The time scale from the environment is applied first so that an option can
 * overwrite it; the arguments are then read from left to right up to "--". The scenario string is
 * split only after that, because its number of names can set the number of controllers. The first
 * error stops the parsing and comes back as a message. Whether a scenario exists is not checked
 * here but by the caller.
 */
#include "sim/kelo_sim/options.h"

#include <cmath>
#include <cstdlib>

namespace kelo::sim::umockdev {

namespace {

std::expected<double, std::string> parse_scale(const std::string& text) {
  char* end = nullptr;
  const double scale = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so "2x" leaves end short of the text's end.
  // Empty text needs its own test because there end and the text's end are the same. isfinite is
  // needed for "nan", which both comparisons would let through.
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(scale) || scale <= 0 ||
      scale > 1000) {
    return std::unexpected("a time scale is a number above 0 and at most 1000, not \"" + text + "\"");
  }
  return scale;
}

std::expected<int, std::string> parse_count(const std::string& text) {
  char* end = nullptr;
  const long count = std::strtol(text.c_str(), &end, 10);
  // The range is checked while the number is still a long, so a huge value, which strtol turns
  // into the largest long, is refused before the cast to int.
  if (text.empty() || end != text.c_str() + text.size() || count < 1 || count > kMaxControllers) {
    return std::unexpected("--controllers takes a number from 1 to " + std::to_string(kMaxControllers) +
                           ", not \"" + text + "\"");
  }
  return static_cast<int>(count);
}

}  // namespace

std::filesystem::path flash_dump_path(const std::filesystem::path& file, int index, int controllers) {
  if (controllers <= 1) return file;
  // The number goes after the whole name, extension included: index 1 of 3 controllers turns
  // "dump.bin" into "dump.bin.2".
  return std::filesystem::path(file.string() + "." + std::to_string(index + 1));
}

std::expected<Options, std::string> parse_options(std::span<const std::string> arguments,
                                                  std::optional<std::string> environment_time_scale) {
  Options options;
  if (environment_time_scale) {
    // The environment's value is checked even when --time-scale follows, so a bad one fails the
    // whole call.
    auto scale = parse_scale(*environment_time_scale);
    if (!scale) return std::unexpected("KELO_SIM_TIME_SCALE: " + scale.error());
    options.time_scale = *scale;
  }
  // Tells an explicit "--controllers 1" from the default of 1: with a list of two names the first
  // is a contradiction, the second is not.
  bool controllers_given = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Takes the next argument, whatever it looks like, and moves i on so that the loop does not
    // read it as an option. The reference argument still names the option in the message.
    const auto value = [&]() -> std::expected<std::string, std::string> {
      if (i + 1 >= arguments.size()) return std::unexpected(argument + " needs a value");
      return arguments[++i];
    };
    // Everything after "--" belongs to the program, even words such as "--help" that are options
    // here.
    if (argument == "--") {
      options.program.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
      break;
    }
    if (argument == "--list") {
      options.list = true;
    } else if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--verbose" || argument == "-v") {
      options.verbose = true;
    } else if (argument == "--scenario") {
      auto name = value();
      if (!name) return std::unexpected(name.error());
      options.scenario = *name;
    } else if (argument == "--controllers") {
      auto text = value();
      if (!text) return std::unexpected(text.error());
      auto count = parse_count(*text);
      if (!count) return std::unexpected(count.error());
      options.controllers = *count;
      controllers_given = true;
    } else if (argument == "--flash-dump") {
      auto file = value();
      if (!file) return std::unexpected(file.error());
      options.flash_dump = *file;
    } else if (argument == "--print-floor") {
      // The two calls depend on their order: each moves i on by one, so the setup image has to be
      // taken first.
      auto setup = value();
      if (!setup) return std::unexpected("--print-floor needs the setup image and the program image");
      auto program = value();
      if (!program) return std::unexpected("--print-floor needs the setup image and the program image");
      options.print_floor = FloorImages{*setup, *program};
    } else if (argument == "--time-scale") {
      auto text = value();
      if (!text) return std::unexpected(text.error());
      auto scale = parse_scale(*text);
      if (!scale) return std::unexpected(scale.error());
      options.time_scale = *scale;
    } else {
      return std::unexpected("unknown argument \"" + argument + "\" (the program to run follows \"--\")");
    }
  }
  // The default name is dropped and the list rebuilt from the last --scenario. For "normal,boot"
  // the first pass stores "normal" and moves start to 7, the second finds no comma and stores the
  // rest. Text without a comma gives one name, so the list is never empty.
  options.scenario_names.clear();
  for (std::size_t start = 0;;) {
    const auto comma = options.scenario.find(',', start);
    // Without a comma the length is npos minus start, which substr cuts down to what is left of
    // the string.
    options.scenario_names.push_back(options.scenario.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // A single name leaves the controller count alone, and all controllers share it.
  if (options.scenario_names.size() > 1) {
    const int listed = static_cast<int>(options.scenario_names.size());
    if (listed > kMaxControllers) {
      return std::unexpected("at most " + std::to_string(kMaxControllers) +
                             " controllers in a scenario list");
    }
    // "--controllers 3" with two names is refused, while "--controllers 2" merely repeats the
    // list's length.
    if (controllers_given && options.controllers != listed) {
      return std::unexpected("--controllers " + std::to_string(options.controllers) +
                             " but the scenario list has " + std::to_string(listed) + " names");
    }
    options.controllers = listed;
  }
  if (!options.list && !options.help && !options.print_floor && options.program.empty()) {
    return std::unexpected(std::string("no program to run: kelo-sim [options] -- PROGRAM [ARGS...]"));
  }
  return options;
}

const char* usage_text() {
  return "usage: kelo-sim [--scenario NAME] [--controllers N] [--flash-dump FILE] [--time-scale X] "
         "[--verbose] "
         "-- PROGRAM [ARGS...]\n"
         "       kelo-sim --list\n"
         "       kelo-sim [--scenario NAME] [--time-scale X] --print-floor SETUP PROGRAM\n"
         "Runs PROGRAM against an emulated KELO controller (umockdev preload). When PROGRAM has ended,\n"
         "--flash-dump writes the controller's whole flash from its base address to FILE; kelo-sim exits\n"
         "with PROGRAM's exit code.\n"
         "  --scenario NAME   the controller's scenario (default: normal; --list names them); a list\n"
         "                    NAME,NAME,... gives each controller its own, in bus order\n"
         "  --controllers N   N controllers of the scenario on the bus, each on its own hub port; their\n"
         "                    flash dumps go to FILE.1 ... FILE.N; the FIFO acts on the first unless a\n"
         "                    line starts with \"controller N\"\n"
         "  --time-scale X    multiplies the scenario's device timings (also KELO_SIM_TIME_SCALE)\n"
         "  --verbose         tells on standard error what the controller does (also KELO_SIM_VERBOSE=1)\n"
         "  --print-floor SETUP PROGRAM\n"
         "                    prints the controller's own times in one whole reset with these images\n"
         "                    (\"name milliseconds\" lines; the first controller's scenario), runs nothing\n"
         "Acting as the user: write lines such as \"press-reset 2\", \"unplug\" or \"plug\" to the FIFO\n"
         "named by KELO_SIM_CONTROL (set for PROGRAM; kelo-sim makes it when it does not exist).\n";
}

}  // namespace kelo::sim::umockdev
