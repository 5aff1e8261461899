#pragma once

#include <cstdio>

#include "cli/options/arguments.h"
#include "cli/output/reporter.h"
#include "cli/bench/reset_scheduler.h"
#include "cli/terminal/terminal.h"
#include "host/drivers/driver_operations.h"

namespace kelo::cli {

// What kelo-reset works with, all of it replaceable in tests.
struct CommandContext {
  ResetPlatform platform;
  host::DriverOperations& drivers;
  Terminal& terminal;
  Reporter& reporter;
  std::FILE* out;  // where --list prints its table
  // Paces --watch's looks at the listing: people plug controllers in in
  // real time, whatever clock the resets keep to. Default: platform.clock.
  device::Clock* watch_clock = nullptr;
};

// The whole of kelo-reset once its arguments are read: list, or check the
// drivers, pick the controllers, ask, reset, and answer the exit status.
int run_command(const CliOptions& options, CommandContext& context);

}  // namespace kelo::cli
