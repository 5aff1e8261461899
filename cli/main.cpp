// kelo-reset: the factory reset of KELO Vostrel controllers from a terminal.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "cli/options/arguments.h"
#include "cli/output/json_reporter.h"
#include "cli/output/text_reporter.h"
#include "cli/reset_command.h"
#include "cli/terminal/system_terminal.h"
#include "device/os/libserialport_backend.h"
#include "device/os/libusb_backend.h"
#include "host/drivers/platform_driver_operations.h"
#include "host/platform/executable_dir.h"

int main(int argc, char** argv) {
  using namespace kelo;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const auto options = cli::parse_arguments(arguments);
  if (!options) {
    std::fprintf(stderr, "kelo-reset: %s\n%s", options.error().c_str(), cli::usage_text());
    return cli::kExitUsage;
  }
  // Help is honoured only after a successful parse, so --help next to an unknown argument still
  // ends as a usage error.
  if (options->help) {
    std::fputs(cli::usage_text(), stdout);
    return cli::kExitDone;
  }

  // The option wins over the executable's folder. When neither gives a path this stays empty, and
  // the firmware names are then looked up relative to the working directory.
  std::filesystem::path resource_dir;
  if (options->resource_dir) {
    resource_dir = *options->resource_dir;
  } else if (auto beside = host::executable_dir()) {
    resource_dir = *beside;
  }

  cli::SystemTerminal terminal;
  std::unique_ptr<cli::Reporter> reporter;
  // Only the text reporter needs to know whether the output is a terminal, since only there can a
  // progress bar be redrawn in place.
  if (options->json) {
    reporter = std::make_unique<cli::JsonReporter>(stdout);
  } else {
    reporter = std::make_unique<cli::TextReporter>(stdout, terminal.output_is_terminal());
  }
  // The context below is handed these locals, so they are declared before it and live until
  // run_command has returned.
  device::LibSerialPortBackend serial;
  device::LibUsbBackend usb;
  device::SystemClock clock;
  const auto drivers = host::make_platform_driver_operations();

  cli::CommandContext context{{serial, usb, clock, resource_dir}, *drivers, terminal, *reporter, stdout};
  return cli::run_command(*options, context);
}
