#pragma once

#include <cstdio>
#include <memory>

#include "cli/options/arguments.h"
#include "cli/output/reporter.h"
#include "cli/terminal/terminal.h"

namespace kelo::cli {

// How kelo-reset tells what it does on `out`: JSON lines for --json; the
// live board for a bench run (--all, --watch) on a terminal that lets its
// lines be redrawn; plain lines otherwise. `terminal` outlives the reporter.
std::unique_ptr<Reporter> make_reporter(const CliOptions& options, Terminal& terminal, std::FILE* out);

}  // namespace kelo::cli
