#include "cli/terminal/system_terminal.h"

#include <windows.h>

namespace kelo::cli {

namespace {

constexpr int kTerminalFallbackColumns = 80;

// A console, not a pipe, a file or the NUL device (which _isatty takes for
// a terminal).
bool is_console(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

SystemTerminal::~SystemTerminal() {
  if (mode_to_restore_)
    SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), static_cast<DWORD>(*mode_to_restore_));
  if (code_page_to_restore_) SetConsoleOutputCP(*code_page_to_restore_);
}

bool SystemTerminal::can_ask() { return is_console(STD_INPUT_HANDLE); }

bool SystemTerminal::output_is_terminal() { return is_console(STD_OUTPUT_HANDLE); }

int SystemTerminal::columns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info) == 0)
    return kTerminalFallbackColumns;
  const int width = info.srWindow.Right - info.srWindow.Left + 1;
  return width > 0 ? width : kTerminalFallbackColumns;
}

// Consoles before Windows 10 (and some hosts since) refuse the mode; the
// caller then keeps to plain lines. The lines redrawn are UTF-8 (a serial
// number's replacement characters, the totals' separator), so the console
// is told that too.
bool SystemTerminal::enable_redraw_in_place() {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(output, &mode) == 0) return false;
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) {
    if (SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) return false;
    if (!mode_to_restore_) mode_to_restore_ = mode;
  }
  const UINT code_page = GetConsoleOutputCP();
  if (code_page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8) != 0 && !code_page_to_restore_)
    code_page_to_restore_ = code_page;
  return true;
}

}  // namespace kelo::cli
