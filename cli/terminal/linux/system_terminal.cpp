#include "cli/terminal/system_terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace kelo::cli {

namespace {

constexpr int kTerminalFallbackColumns = 80;

}  // namespace

SystemTerminal::~SystemTerminal() = default;

bool SystemTerminal::can_ask() { return isatty(STDIN_FILENO) == 1; }

bool SystemTerminal::output_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

int SystemTerminal::columns() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return kTerminalFallbackColumns;
  return size.ws_col;
}

// Terminals take the ANSI sequences as they are; only one that calls itself
// dumb (Emacs' shell, some serial consoles) cannot move the cursor.
bool SystemTerminal::enable_redraw_in_place() {
  const char* term = std::getenv("TERM");
  return term == nullptr || std::string_view(term) != "dumb";
}

}  // namespace kelo::cli
