#include "cli/terminal/system_terminal.h"

#include <windows.h>

namespace kelo::cli {

namespace {

// A console, not a pipe, a file or the NUL device (which _isatty takes for
// a terminal).
bool is_console(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

bool SystemTerminal::can_ask() { return is_console(STD_INPUT_HANDLE); }

bool SystemTerminal::output_is_terminal() { return is_console(STD_OUTPUT_HANDLE); }

}  // namespace kelo::cli
