/*
 * Picks the reporter for a run, with JSON ahead of what the terminal can do.
 */
#include "cli/output/make_reporter.h"

#include "cli/output/board_reporter.h"
#include "cli/output/json_reporter.h"
#include "cli/output/text_reporter.h"

namespace kelo::cli {

std::unique_ptr<Reporter> make_reporter(const CliOptions& options, Terminal& terminal, std::FILE* out) {
  if (options.json) return std::make_unique<JsonReporter>(out);
  const bool on_terminal = terminal.output_is_terminal();
  // The order matters: redrawing is enabled only for a bench run on a terminal, and a refusal
  // falls through to plain lines.
  if (on_terminal && (options.all || options.watch) && terminal.enable_redraw_in_place()) {
    return std::make_unique<BoardReporter>(
        out, [&terminal] { return terminal.columns(); }, [] { return BoardClock::now(); });
  }
  return std::make_unique<TextReporter>(out, on_terminal);
}

}  // namespace kelo::cli
