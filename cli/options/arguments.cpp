/*
 * Turns the argument list into CliOptions in one pass, stopping at the first error, and then
 * rejects options that exclude each other. Those checks wait until the loop is over, so the order
 * of the arguments does not matter. They apply with --help as well.
 */
#include "cli/options/arguments.h"

namespace kelo::cli {

std::expected<CliOptions, std::string> parse_arguments(std::span<const std::string> arguments) {
  CliOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string argument = arguments[i];
    std::optional<std::string> attached;  // --port=NAME
    // Splits at the first equals sign, and only for long options: "--port=a=b" becomes "--port"
    // with the value "a=b", while "-y=1" stays whole and ends as unknown.
    if (const auto equals = argument.find('='); argument.starts_with("--") && equals != std::string::npos) {
      attached = argument.substr(equals + 1);
      argument.resize(equals);
    }
    // An attached value wins; otherwise the next argument is consumed as it stands by advancing
    // `i`, so the loop does not see it as an option. Call it at most once per option.
    const auto value = [&]() -> std::expected<std::string, std::string> {
      if (attached) {
        if (attached->empty()) return std::unexpected(argument + " needs a value");
        return *attached;
      }
      if (i + 1 >= arguments.size()) return std::unexpected(argument + " needs a value");
      return arguments[++i];
    };
    // Repeating a flag is harmless, but an attached value is an error even when empty, as in
    // "--all=".
    const auto flag = [&](bool& field) -> std::expected<void, std::string> {
      if (attached) return std::unexpected(argument + " takes no value");
      field = true;
      return {};
    };

    // Starts out as success. The options with a value return their own errors and leave it alone;
    // a repeated one keeps the last value.
    std::expected<void, std::string> taken;
    if (argument == "--all") {
      taken = flag(options.all);
    } else if (argument == "--watch") {
      taken = flag(options.watch);
    } else if (argument == "--list") {
      taken = flag(options.list);
    } else if (argument == "--diagnose") {
      taken = flag(options.diagnose);
    } else if (argument == "--yes" || argument == "-y") {
      taken = flag(options.yes);
    } else if (argument == "--json") {
      taken = flag(options.json);
    } else if (argument == "--help" || argument == "-h") {
      taken = flag(options.help);
    } else if (argument == "--port") {
      auto name = value();
      if (!name) return std::unexpected(name.error());
      options.port = *name;
    } else if (argument == "--report") {
      auto file = value();
      if (!file) return std::unexpected(file.error());
      options.report = *file;
    } else if (argument == "--resources") {
      auto folder = value();
      if (!folder) return std::unexpected(folder.error());
      options.resource_dir = *folder;
    } else {
      // Quotes the argument as typed, since `argument` may have lost its attached value by now.
      return std::unexpected("unknown argument \"" + arguments[i] + "\"");
    }
    if (!taken) return std::unexpected(taken.error());
  }
  if (options.all && options.port) return std::unexpected(std::string("--all and --port exclude each other"));
  if (options.watch && (options.all || options.port)) {
    return std::unexpected(std::string("--watch resets every controller plugged in: no --all or --port"));
  }
  if (options.list && (options.all || options.port || options.watch || options.report)) {
    return std::unexpected(std::string("--list stands alone (with --json at most)"));
  }
  // Also catches --list with --diagnose, which the check above lets through.
  if (options.diagnose && (options.all || options.port || options.watch || options.list || options.yes ||
                           options.resource_dir || options.report)) {
    return std::unexpected(std::string("--diagnose stands alone (with --json at most)"));
  }
  return options;
}

// The exit statuses listed at the end repeat the constants in cli/exit_status.h, so a change there
// has to be made here too. The text is a string literal: callers must not free it.
const char* usage_text() {
  return "usage: kelo-reset [--port NAME | --all | --watch] [--yes] [--json] [--report FILE] [--resources "
         "DIR]\n"
         "       kelo-reset --list [--json]\n"
         "       kelo-reset --diagnose [--json]\n"
         "Returns KELO Vostrel controllers to their factory state over USB.\n"
         "  --port NAME      the controller on serial port NAME (default: the first one found)\n"
         "  --all            every connected controller at once, then a table of the results\n"
         "  --watch          keep running: reset each controller as it is plugged in, until Ctrl-C\n"
         "  --list           list the connected controllers and their modes\n"
         "  --diagnose       tell what the tool sees (ports, USB devices, driver check, run logs), changing\n"
         "                   nothing and opening no port or device; for a support request\n"
         "  --yes, -y        erase without asking (needed when there is no terminal to ask on)\n"
         "  --json           one JSON object per line instead of text\n"
         "  --report FILE    append one JSON record per controller reset to FILE\n"
         "  --resources DIR  the folder that holds firmware/ (default: beside the executable)\n"
         "Exit status: 0 reset done, 1 reset failed, 2 wrong usage, 3 no controller, 4 not confirmed,\n"
         "130 interrupted.\n";
}

}  // namespace kelo::cli
