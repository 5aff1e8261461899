#pragma once

#include "cli/terminal/terminal.h"

namespace kelo::cli {

// The process's own standard input and output.
class SystemTerminal final : public Terminal {
 public:
  bool can_ask() override;
  bool output_is_terminal() override;
  bool confirm(std::string_view question) override;
};

}  // namespace kelo::cli
