#pragma once

#include <string_view>

namespace kelo::cli {

// The person in front of the program, when there is one.
class Terminal {
 public:
  virtual ~Terminal() = default;
  // Standard input is a terminal, so a question can be answered.
  virtual bool can_ask() = 0;
  // Standard output is a terminal (a progress bar can be redrawn in place).
  virtual bool output_is_terminal() = 0;
  // Asks a yes/no question; only "y" or "yes" is yes.
  virtual bool confirm(std::string_view question) = 0;
  // The width of standard output's terminal in columns (80 when it cannot
  // be told), so that a line redrawn in place never wraps.
  virtual int columns() = 0;
  // Lets the output move its cursor and erase lines with ANSI sequences
  // (on Windows the console has to be told); false when it cannot.
  virtual bool enable_redraw_in_place() = 0;
};

// "y", "Yes", " YES " are yes; everything else, the empty answer included, is no.
bool is_yes(std::string_view answer);

}  // namespace kelo::cli
