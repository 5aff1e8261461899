#include "cli/terminal/system_terminal.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace kelo::cli {

bool SystemTerminal::can_ask() { return isatty(STDIN_FILENO) == 1; }

bool SystemTerminal::output_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

bool SystemTerminal::confirm(std::string_view question) {
  std::fwrite(question.data(), 1, question.size(), stdout);
  std::fputs(" [y/N] ", stdout);
  std::fflush(stdout);
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return is_yes(answer);
}

}  // namespace kelo::cli
