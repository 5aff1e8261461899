#include "cli/terminal/system_terminal.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace kelo::cli {

bool SystemTerminal::can_ask() { return isatty(STDIN_FILENO) == 1; }

bool SystemTerminal::output_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

bool SystemTerminal::confirm(std::string_view question) {
  // On standard error, so that --json keeps standard output to its lines.
  std::fflush(stdout);
  std::fwrite(question.data(), 1, question.size(), stderr);
  std::fputs(" [y/N] ", stderr);
  std::fflush(stderr);
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return is_yes(answer);
}

}  // namespace kelo::cli
