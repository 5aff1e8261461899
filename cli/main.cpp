// kelo-reset: the factory reset of KELO Vostrel controllers from a terminal.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "cli/options/arguments.h"
#include "cli/output/fan_out_reporter.h"
#include "cli/output/make_reporter.h"
#include "cli/report/report_file.h"
#include "cli/report/run_log_reporter.h"
#include "cli/reset_command.h"
#include "cli/terminal/system_terminal.h"
#include "device/os/libserialport_backend.h"
#include "device/os/libusb_backend.h"
#include "host/drivers/platform_driver_operations.h"
#include "host/log/run_log.h"
#include "host/platform/executable_dir.h"
#include "host/platform/run_log_folder.h"
#include "host/window/app_description.h"

namespace {

std::string command_line(const std::vector<std::string>& arguments) {
  std::string line = "kelo-reset";
  for (const auto& argument : arguments) line += " " + argument;
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kelo;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const auto options = cli::parse_arguments(arguments);
  if (!options) {
    std::fprintf(stderr, "kelo-reset: %s\n%s", options.error().c_str(), cli::usage_text());
    return cli::kExitUsage;
  }
  if (options->help) {
    std::fputs(cli::usage_text(), stdout);
    return cli::kExitDone;
  }

  // The wizard's run log, in the same folder: support finds both programs' runs there.
  // --list and --diagnose change nothing: they write no log, so none of the
  // kept ones makes room for them (a script may list every second).
  const bool looks_only = options->diagnose || options->list;
  auto log = host::RunLog::open(looks_only ? std::nullopt : host::run_log_folder());
  if (auto home = host::user_home_folder()) log->hide_folder(home->string());
  log->line("start", "kelo-reset " + std::string(host::kApp.version) + " on " +
                         host::operating_system_text() + ": " + command_line(arguments));

  std::filesystem::path resource_dir;
  if (options->resource_dir) {
    resource_dir = *options->resource_dir;
  } else if (auto beside = host::executable_dir()) {
    resource_dir = *beside;
  }

  cli::SystemTerminal terminal;
  const auto screen = cli::make_reporter(*options, terminal, stdout);
  cli::RunLogReporter logged(*log);
  std::vector<cli::Reporter*> reporters{screen.get(), &logged};
  std::unique_ptr<cli::ReportFile> report;
  if (options->report) {
    auto opened = cli::ReportFile::open(*options->report, cli::listed_image_digests(resource_dir),
                                        [&](const std::string& lost) { screen->warning(lost); });
    if (!opened) {
      std::fprintf(stderr, "kelo-reset: %s\n", opened.error().c_str());
      log->failure(opened.error());
      return cli::kExitUsage;
    }
    report = std::move(*opened);
    reporters.push_back(report.get());
  }
  cli::FanOutReporter reporter(reporters);

  device::LibSerialPortBackend serial;
  device::LibUsbBackend usb;
  device::SystemClock clock;
  const auto drivers = host::make_platform_driver_operations();

  cli::CommandContext context{
      {serial, usb, clock, resource_dir, log.get()}, *drivers, terminal, reporter, stdout};
  int status = cli::run_command(*options, context);
  // A record that could not be written is a reset the station cannot prove.
  if (report && report->lost_any() && status == cli::kExitDone) status = cli::kExitFailed;
  log->line("end", "exit status " + std::to_string(status));
  return status;
}
