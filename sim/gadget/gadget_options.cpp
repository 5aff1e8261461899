/*
 * Turns the command line into GadgetOptions, or into a message saying what is wrong with it. One
 * pass reads the options and checks each value by itself; the controller count is compared with
 * the scenario list only after that pass, so the order of the two options does not matter.
 */
#include "sim/gadget/gadget_options.h"

#include <cmath>
#include <cstdlib>

namespace kelo::sim::gadget {

namespace {

constexpr int kMaxControllers = 8;

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> names;
  for (std::size_t start = 0;;) {
    const auto comma = text.find(',', start);
    // Empty names are kept: "a,,b" gives three names, the middle one empty, and an empty text
    // gives one empty name. After the last comma the count is larger than the rest, and substr
    // stops at the end of the text.
    names.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return names;
    start = comma + 1;
  }
}

}  // namespace

std::expected<GadgetOptions, std::string> parse_gadget_options(std::span<const std::string> arguments) {
  GadgetOptions options;
  // Tells a count the user typed from the default in options, which a scenario list may replace
  // without complaint.
  bool controllers_given = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      // Help takes no value and does not end the loop, so a mistake later on the line is still
      // reported.
      options.help = true;
      continue;
    }
    // Everything but help takes a value, so a lone last argument is refused here before its name
    // is looked at.
    if (i + 1 >= arguments.size()) return std::unexpected(argument + " needs a value");
    // The value is taken as it stands, even if it looks like an option: "--journal --help" names a
    // journal file "--help".
    const std::string& value = arguments[++i];
    if (argument == "--scenario") {
      options.scenario_names = split(value);
    } else if (argument == "--controllers") {
      char* end = nullptr;
      const long count = std::strtol(value.c_str(), &end, 10);
      // end must have reached the terminator, so "3x" is refused. A number too large for long
      // comes back as its limit and fails the range check.
      if (value.empty() || *end != '\0' || count < 1 || count > kMaxControllers) {
        return std::unexpected("--controllers takes a number from 1 to " + std::to_string(kMaxControllers));
      }
      options.controllers = static_cast<int>(count);
      controllers_given = true;
    } else if (argument == "--time-scale") {
      char* end = nullptr;
      const double scale = std::strtod(value.c_str(), &end);
      // strtod also reads "inf" and "nan", and turns an overflow into infinity; isfinite keeps
      // these out.
      if (value.empty() || *end != '\0' || !std::isfinite(scale) || scale <= 0 || scale > 1000) {
        return std::unexpected("a time scale is a number above 0 and at most 1000, not \"" + value + "\"");
      }
      options.time_scale = scale;
    } else if (argument == "--journal") {
      options.journal = value;
    } else if (argument == "--flash-dump") {
      options.flash_dump = value;
    } else if (argument == "--control") {
      options.control = value;
    } else {
      return std::unexpected("unknown argument \"" + argument + "\"");
    }
  }
  const int listed = static_cast<int>(options.scenario_names.size());
  // Several names set the number of controllers: "a,b" alone gives 2, and with --controllers 3 it
  // is an error. A single name leaves the count as it was, so one scenario can go with several
  // controllers.
  if (listed > 1) {
    if (controllers_given && options.controllers != listed) {
      return std::unexpected("--controllers " + std::to_string(options.controllers) +
                             " but the scenario list has " + std::to_string(listed) + " names");
    }
    options.controllers = listed;
  }
  return options;
}

// The synopsis names each option that parse_gadget_options takes except --help and -h, so a new
// option has to be added in both places.
const char* gadget_usage_text() {
  return "usage: kelo-gadget [--scenario NAME[,NAME...]] [--controllers N] [--time-scale X] [--journal "
         "FILE]\n"
         "                   [--flash-dump FILE] [--control FIFO]\n"
         "Plays emulated KELO controllers (kelo-sim's scenarios) as USB gadgets through FunctionFS, one on\n"
         "each USB device controller of /sys/class/udc (dummy_hcd's, in a test machine), until SIGTERM or\n"
         "SIGINT; then writes each controller's whole flash to FILE (FILE.1, FILE.2... for several).\n"
         "Needs root: it makes configfs gadgets and mounts FunctionFS.\n"
         "  --journal FILE   what the wire carried (line requests, the touch, DFU requests per enumeration)\n"
         "  --control FIFO   the user's actions and faults, as kelo-sim's control FIFO takes them\n";
}

}  // namespace kelo::sim::gadget
