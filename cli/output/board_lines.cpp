#include "cli/output/board_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cli/output/display_width.h"
#include "cli/output/text_lines.h"
#include "device/printable_text.h"

namespace kelo::cli {

namespace {

// A long serial number leaves room for the steps.
constexpr int kSerialColumns = 24;
constexpr std::chrono::seconds kEstimateAfter{1};
constexpr std::string_view kTotalsSeparator = " \xC2\xB7 ";  // " · "

std::string percent_cell(double fraction) {
  char text[8];
  std::snprintf(text, sizeof text, "%3d%%",
                static_cast<int>(std::floor(std::clamp(fraction, 0.0, 1.0) * 100)));
  return text;
}

// What follows the slot, port and serial: the outcome, the request to the
// person, or the step and what it is at.
std::vector<std::string> slot_state_cells(const SlotState& slot, BoardClock::time_point now) {
  if (slot.outcome) return {slot_outcome_text(*slot.outcome)};
  // The request says what the step is at; with the step's title it would
  // not fit a narrow terminal.
  if (!slot.request.empty()) return {">>> " + short_request(slot.request)};
  std::vector<std::string> cells{std::string(step_title(slot.step))};
  if (slot.write) {
    cells.push_back(percent_cell(slot.write->fraction));
    if (const auto left = time_left(*slot.write, now)) cells.push_back(time_left_text(*left));
  } else if (slot.report) {
    cells.push_back(std::string(device::to_string(*slot.report)));
  }
  return cells;
}

// Cells two spaces apart, each column as wide as its widest cell that is
// not the last of its row (a row's last cell may run on).
std::vector<std::string> aligned_rows(const std::vector<std::vector<std::string>>& rows) {
  std::vector<int> widths;
  for (const auto& row : rows) {
    if (row.size() > widths.size()) widths.resize(row.size(), 0);
    for (std::size_t i = 0; i + 1 < row.size(); ++i) widths[i] = std::max(widths[i], display_width(row[i]));
  }
  std::vector<std::string> lines;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      if (i + 1 < row.size())
        line += std::string(static_cast<std::size_t>(widths[i] - display_width(row[i]) + 2), ' ');
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

std::string slot_name(const ConnectedController& controller) {
  return controller.usb_path.value_or(controller.port);
}

std::optional<std::chrono::seconds> time_left(const WriteProgress& write, BoardClock::time_point now) {
  const auto measured = write.at - write.first_at;
  const double moved = write.fraction - write.first_fraction;
  if (measured < kEstimateAfter || moved <= 0 || write.fraction >= 1.0) return std::nullopt;
  const double seconds_measured = std::chrono::duration<double>(measured).count();
  const double seconds_since = std::chrono::duration<double>(now - write.at).count();
  const double left = (1.0 - write.fraction) * seconds_measured / moved - seconds_since;
  // Never "0 s left" while the write goes on: it is late, not over.
  return std::chrono::seconds(static_cast<long long>(std::max(std::ceil(left), 1.0)));
}

std::string time_left_text(std::chrono::seconds left) {
  const auto seconds = left.count();
  char text[32];
  if (seconds < 60) {
    std::snprintf(text, sizeof text, "%lld s left", static_cast<long long>(seconds));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld left", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  return text;
}

std::string short_request(std::string_view request) {
  const auto reason_ends = request.rfind(": ");
  return std::string(reason_ends == std::string_view::npos ? request : request.substr(reason_ends + 2));
}

std::string slot_outcome_text(const ResetOutcome& outcome) {
  switch (outcome.result) {
    case ResetResult::Done:
      return "done in " + seconds_text(outcome.elapsed);
    case ResetResult::Failed:
      return outcome.error ? "failed: " + std::string(device::to_string(*outcome.error))
                           : "failed in " + std::string(step_title(outcome.step));
    case ResetResult::Interrupted:
      return "interrupted";
    case ResetResult::NoController:
      return "not found";
  }
  return "?";
}

std::string board_totals_line(const std::vector<SlotState>& slots) {
  int running = 0;
  int waiting = 0;
  int done = 0;
  int failed = 0;
  int interrupted = 0;
  for (const auto& slot : slots) {
    if (!slot.outcome) {
      ++(slot.request.empty() ? running : waiting);
    } else if (slot.outcome->result == ResetResult::Done) {
      ++done;
    } else if (slot.outcome->result == ResetResult::Interrupted) {
      ++interrupted;
    } else {
      ++failed;
    }
  }
  std::string line;
  for (const auto& [count, what] :
       {std::pair{running, "running"}, std::pair{waiting, "waiting"}, std::pair{done, "done"},
        std::pair{failed, "failed"}, std::pair{interrupted, "interrupted"}}) {
    if (count == 0) continue;
    if (!line.empty()) line += kTotalsSeparator;
    line += std::to_string(count) + " " + what;
  }
  return line;
}

std::vector<std::string> board_lines(const std::vector<SlotState>& slots, int width,
                                     BoardClock::time_point now) {
  std::vector<const SlotState*> ordered;
  for (const auto& slot : slots) ordered.push_back(&slot);
  std::ranges::stable_sort(ordered, [](const SlotState* left, const SlotState* right) {
    return in_slot_order(left->controller, right->controller);
  });
  std::vector<std::vector<std::string>> rows;
  for (const auto* slot : ordered) {
    std::vector<std::string> row{
        slot_name(slot->controller), slot->controller.port,
        cut_to_width(device::printable_text(slot->controller.serial), kSerialColumns)};
    std::ranges::move(slot_state_cells(*slot, now), std::back_inserter(row));
    rows.push_back(std::move(row));
  }
  auto lines = aligned_rows(rows);
  lines.push_back(board_totals_line(slots));
  // One column short of the width: some consoles wrap as soon as the last
  // column is written.
  for (auto& line : lines) line = cut_to_width(line, width - 1);
  return lines;
}

}  // namespace kelo::cli
