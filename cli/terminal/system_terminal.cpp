#include "cli/terminal/system_terminal.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace kelo::cli {

// The same on every system; what counts as a terminal is each system's own.
bool SystemTerminal::confirm(std::string_view question) {
  // On standard error, so that --json keeps standard output to its lines.
  std::fflush(stdout);
  std::fwrite(question.data(), 1, question.size(), stderr);
  std::fputs(" [y/N] ", stderr);
  std::fflush(stderr);
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;  // end of input (Ctrl-D, Ctrl-Z)
  return is_yes(answer);
}

}  // namespace kelo::cli
