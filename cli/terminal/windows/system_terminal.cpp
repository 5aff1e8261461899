#include "cli/terminal/system_terminal.h"

#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>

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

bool SystemTerminal::confirm(std::string_view question) {
  // On standard error, so that --json keeps standard output to its lines.
  std::fflush(stdout);
  std::fwrite(question.data(), 1, question.size(), stderr);
  std::fputs(" [y/N] ", stderr);
  std::fflush(stderr);
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;  // end of input, or Ctrl-Z
  return is_yes(answer);
}

}  // namespace kelo::cli
