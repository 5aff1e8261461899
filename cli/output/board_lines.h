#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output/reporter.h"

namespace kelo::cli {

// The live board of a bench run on a terminal: one line per slot, then the
// totals. Pure: the reporter keeps the states and draws the lines.

using BoardClock = std::chrono::steady_clock;

// One image write as far as it went: where its progress was first seen and
// where it is now, for the time it has left.
struct WriteProgress {
  double first_fraction = 0;
  BoardClock::time_point first_at;
  double fraction = 0;
  BoardClock::time_point at;
};

// What one bench slot shows.
struct SlotState {
  ConnectedController controller;
  ResetStep step = ResetStep::Finding;
  std::optional<WriteProgress> write;           // the step's image write, once it moved
  std::optional<device::InstallStatus> report;  // the step's latest status report
  std::string request;                          // what the person is asked to do, if anything
  std::optional<ResetOutcome> outcome;          // once the reset ended
};

// The slot's name: its USB path, or its port when it has none.
std::string slot_name(const ConnectedController& controller);

// The time the write has left at `now`, at the rate it went since its
// progress was first seen; nothing until it has gone on for a second, nor
// once it is written to its end.
std::optional<std::chrono::seconds> time_left(const WriteProgress& write, BoardClock::time_point now);

// "8 s left", "2:05 left"
std::string time_left_text(std::chrono::seconds left);

// "press its reset button once": the request without the reason before it.
std::string short_request(std::string_view request);

// "done in 16.2 s", "failed: UploadError", "failed in status reports", "interrupted"
std::string slot_outcome_text(const ResetOutcome& outcome);

// "2 running · 1 waiting · 5 done · 1 failed · 1 interrupted", without the
// counts that are nought.
std::string board_totals_line(const std::vector<SlotState>& slots);

// The board's lines, the slots in slot order and their columns aligned,
// each cut to fewer than `width` columns so that none wraps.
std::vector<std::string> board_lines(const std::vector<SlotState>& slots, int width,
                                     BoardClock::time_point now);

}  // namespace kelo::cli
