#pragma once

#include <optional>

#include "cli/terminal/terminal.h"

namespace kelo::cli {

// The process's own standard input and output.
class SystemTerminal final : public Terminal {
 public:
  SystemTerminal() = default;
  ~SystemTerminal() override;
  SystemTerminal(const SystemTerminal&) = delete;
  SystemTerminal& operator=(const SystemTerminal&) = delete;

  bool can_ask() override;
  bool output_is_terminal() override;
  bool confirm(std::string_view question) override;
  int columns() override;
  bool enable_redraw_in_place() override;

 private:
  // The console's mode and output code page before enable_redraw_in_place()
  // changed them, given back on destruction (Windows: the console outlives
  // the program).
  std::optional<unsigned long> mode_to_restore_;
  std::optional<unsigned int> code_page_to_restore_;
};

}  // namespace kelo::cli
