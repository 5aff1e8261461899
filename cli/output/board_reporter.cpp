#include "cli/output/board_reporter.h"

#include <algorithm>

#include "cli/output/text_lines.h"
#include "cli/bench/bench_slots.h"

namespace kelo::cli {

namespace {

// Progress alone redraws at most this often: a bench of sixteen writing at
// once reports a percent many times a second.
constexpr std::chrono::milliseconds kProgressRedrawSpacing{100};

constexpr std::string_view kEraseLine = "\x1B[2K";

// From the line under the board: that line erased (Ctrl-C's echo lands
// there), up to the board's first line, then the record's lines and the
// board's, each line erased before it is written.
std::string board_redraw_text(int drawn_height, const std::vector<std::string>& record,
                              const std::vector<std::string>& board) {
  std::string text = "\r";
  text += kEraseLine;
  if (drawn_height > 0) text += "\x1B[" + std::to_string(drawn_height) + "A";  // ESC[0A would move one up
  for (const auto* lines : {&record, &board}) {
    for (const auto& line : *lines) {
      text += kEraseLine;
      text += line;
      text += '\n';
    }
  }
  return text;
}

}  // namespace

SlotState* BoardReporter::slot_of(const std::string& who) {
  const auto active = active_.find(who);
  return active == active_.end() ? nullptr : &slots_[active->second];
}

std::size_t BoardReporter::fresh_slot(const ConnectedController& controller) {
  const auto key = slot_key(controller);
  const auto same =
      std::ranges::find_if(slots_, [&](const SlotState& slot) { return slot_key(slot.controller) == key; });
  const auto index = static_cast<std::size_t>(same - slots_.begin());
  // A controller plugged in again where one was reset starts its slot afresh.
  if (same == slots_.end()) slots_.emplace_back();
  slots_[index] = SlotState{};
  slots_[index].controller = controller;
  return index;
}

std::string BoardReporter::lead(const std::string& who) {
  if (const auto* slot = slot_of(who)) return slot->controller.port + ": ";
  return who.empty() ? std::string() : who + ": ";
}

void BoardReporter::draw(const std::vector<std::string>& record) {
  const auto now = now_();
  std::vector<std::string> board;
  if (!slots_.empty()) board = board_lines(slots_, columns_(), now);
  const auto text = board_redraw_text(drawn_height_, record, board);
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
  drawn_height_ = static_cast<int>(board.size());
  drawn_at_ = now;
}

void BoardReporter::controllers_found(const std::vector<ConnectedController>& controllers) {
  std::lock_guard lock(mutex_);
  found_ = controllers;
  std::vector<std::string> record;
  for (const auto& controller : controllers) record.push_back("found " + controller_line(controller));
  draw(record);
}

void BoardReporter::reset_started(const std::string& who, const ConnectedController& controller) {
  std::lock_guard lock(mutex_);
  active_[who] = fresh_slot(controller);
  redraw();
}

void BoardReporter::step_started(const std::string& who, ResetStep step) {
  std::lock_guard lock(mutex_);
  auto* slot = slot_of(who);
  if (slot == nullptr) return draw({step_line(who, step, "...")});  // the run's own steps
  slot->step = step;
  slot->write.reset();
  slot->report.reset();
  slot->request.clear();
  redraw();
}

void BoardReporter::step_progress(const std::string& who, ResetStep, double fraction) {
  std::lock_guard lock(mutex_);
  auto* slot = slot_of(who);
  if (slot == nullptr) return;
  const auto now = now_();
  if (!slot->write) slot->write = WriteProgress{fraction, now, fraction, now};
  slot->write->fraction = fraction;
  slot->write->at = now;
  if (drawn_at_ && now - *drawn_at_ < kProgressRedrawSpacing) return;  // shown with the next redraw
  redraw();
}

void BoardReporter::step_done(const std::string& who, ResetStep step) {
  std::lock_guard lock(mutex_);
  auto* slot = slot_of(who);
  if (slot == nullptr) return draw({step_line(who, step, "done")});
  slot->request.clear();
  redraw();
}

void BoardReporter::status_report(const std::string& who, device::InstallStatus status) {
  std::lock_guard lock(mutex_);
  auto* slot = slot_of(who);
  if (slot == nullptr) return draw({status_line(who, status)});
  slot->report = status;
  redraw();
}

void BoardReporter::user_action(const std::string& who, std::string_view request) {
  std::lock_guard lock(mutex_);
  if (auto* slot = slot_of(who)) slot->request = std::string(request);
  draw({lead(who) + ">>> " + std::string(request)});
}

void BoardReporter::note(const std::string& who, std::string_view text) {
  std::lock_guard lock(mutex_);
  draw({lead(who) + std::string(text)});
}

void BoardReporter::warning(std::string_view text) {
  std::lock_guard lock(mutex_);
  draw({"warning: " + std::string(text)});
}

void BoardReporter::finished(const std::string& who, const ResetOutcome& outcome) {
  std::lock_guard lock(mutex_);
  auto* slot = slot_of(who);
  if (slot == nullptr && !who.empty()) {
    // Ended before it started (Ctrl-C while it waited its turn): its slot
    // from what was found.
    const auto known = std::ranges::find(found_, who, &ConnectedController::port);
    if (known != found_.end()) slot = &slots_[fresh_slot(*known)];
  }
  if (slot == nullptr) return draw({outcome_line(who, outcome)});  // the run's own end
  slot->outcome = outcome;
  slot->request.clear();
  const auto port = slot->controller.port;
  active_.erase(who);
  draw({outcome_line(port, outcome)});
}

void BoardReporter::summary(const std::vector<ResetSummary>& resets) {
  std::lock_guard lock(mutex_);
  redraw();  // the final board, with any progress not yet shown
  std::string text = "\n";
  for (const auto& row : summary_table(resets)) text += row + "\n";
  text += totals_line(resets) + "\n";
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
  drawn_height_ = 0;  // the board stays as it is, above the table
}

}  // namespace kelo::cli
