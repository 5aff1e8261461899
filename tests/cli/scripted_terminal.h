#pragma once

#include <string_view>

#include "cli/terminal/terminal.h"

namespace kelo::test {

// The person in front of kelo-reset, as a test has them: whether there is
// a terminal to ask on, how every question is answered, and what the
// output is (a pipe by default; a terminal that can redraw in place or not).
class ScriptedTerminal final : public cli::Terminal {
 public:
  struct Setup {
    bool can_ask = false;
    bool answer = false;
    bool output_is_terminal = false;
    bool redraws = false;
  };
  ScriptedTerminal() = default;
  explicit ScriptedTerminal(Setup setup) : setup_(setup) {}

  bool can_ask() override { return setup_.can_ask; }
  bool output_is_terminal() override { return setup_.output_is_terminal; }
  bool confirm(std::string_view) override { return setup_.answer; }
  int columns() override { return 80; }
  bool enable_redraw_in_place() override {
    asked_to_redraw = true;
    return setup_.redraws;
  }

  bool asked_to_redraw = false;

 private:
  Setup setup_;
};

}  // namespace kelo::test
