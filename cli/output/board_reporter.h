#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/output/board_lines.h"
#include "cli/output/reporter.h"

namespace kelo::cli {

// A bench run on a terminal: a board of one line per slot and the totals,
// redrawn in place with ANSI sequences, under the lines that stay on
// record (what was found, warnings, notes, requests to the person, each
// reset's outcome), which scroll away as usual. Redrawn at each change of
// state, and for write progress at most ten times a second.
class BoardReporter final : public Reporter {
 public:
  using Columns = std::function<int()>;
  using Now = std::function<BoardClock::time_point()>;

  // `columns` is asked at each redraw (the window may be resized); `now`
  // is the clock of the progress's pace and of the redraws' spacing.
  BoardReporter(std::FILE* out, Columns columns, Now now)
      : out_(out), columns_(std::move(columns)), now_(std::move(now)) {}

  void controllers_found(const std::vector<ConnectedController>& controllers) override;
  void reset_started(const std::string& who, const ConnectedController& controller) override;
  void step_started(const std::string& who, ResetStep step) override;
  void step_progress(const std::string& who, ResetStep step, double fraction) override;
  void step_done(const std::string& who, ResetStep step) override;
  void status_report(const std::string& who, device::InstallStatus status) override;
  void user_action(const std::string& who, std::string_view request) override;
  void note(const std::string& who, std::string_view text) override;
  void warning(std::string_view text) override;
  void finished(const std::string& who, const ResetOutcome& outcome) override;
  void summary(const std::vector<ResetSummary>& resets) override;

 private:
  // With the lock held from here on.
  SlotState* slot_of(const std::string& who);
  // The slot of the controller's place, emptied, or a new one: its index.
  std::size_t fresh_slot(const ConnectedController& controller);
  // "/dev/ttyACM0: " for a slot's lines, `who` otherwise.
  std::string lead(const std::string& who);
  // Lines above the board, then the board again.
  void draw(const std::vector<std::string>& record);
  void redraw() { draw({}); }

  std::mutex mutex_;
  std::FILE* out_;
  Columns columns_;
  Now now_;
  std::vector<ConnectedController> found_;
  std::vector<SlotState> slots_;               // in the order they started; drawn in slot order
  std::map<std::string, std::size_t> active_;  // `who` → its slot, from reset_started() until finished()
  int drawn_height_ = 0;                       // the board's lines on the screen, the cursor under them
  std::optional<BoardClock::time_point> drawn_at_;
};

}  // namespace kelo::cli
