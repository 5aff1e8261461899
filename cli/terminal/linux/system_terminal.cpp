/*
 * Asks isatty about standard input and output; only 1 means a terminal.
 */
#include "cli/terminal/system_terminal.h"

#include <unistd.h>

namespace kelo::cli {

bool SystemTerminal::can_ask() { return isatty(STDIN_FILENO) == 1; }

bool SystemTerminal::output_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace kelo::cli
