#include "cli/bench/bench_slots.h"

#include <algorithm>
#include <set>

namespace kelo::cli {

std::string slot_key(const ConnectedController& controller) {
  return controller.usb_path ? "usb:" + *controller.usb_path : "port:" + controller.port;
}

bool BenchSlots::alone_running() const {
  return std::ranges::any_of(slots_,
                             [](const auto& slot) { return slot.second.running && slot.second.alone; });
}

std::size_t BenchSlots::running() const {
  return static_cast<std::size_t>(
      std::ranges::count_if(slots_, [](const auto& slot) { return slot.second.running; }));
}

std::vector<ConnectedController> BenchSlots::look(const std::vector<ConnectedController>& listed) {
  std::set<std::string> seen;
  std::vector<ConnectedController> to_reset;
  std::set<std::string> settling;
  for (const auto& controller : listed) {
    const auto key = slot_key(controller);
    if (!seen.insert(key).second) continue;  // the same place twice: one controller
    if (slots_.contains(key)) continue;
    if (!settling_.contains(key)) {  // first seen: the system may not have finished with it yet
      settling.insert(key);
      continue;
    }
    const bool alone = !controller.usb_path;
    if (alone_running() || (alone && (running() > 0 || !to_reset.empty()))) {  // its turn comes
      settling.insert(key);
      continue;
    }
    slots_[key] = Slot{.running = true, .alone = alone};
    to_reset.push_back(controller);
  }
  for (auto slot = slots_.begin(); slot != slots_.end();) {
    auto& [key, state] = *slot;
    if (!state.running) state.missed_looks = seen.contains(key) ? 0 : state.missed_looks + 1;
    slot = state.running || state.missed_looks < kLooksToLeave ? std::next(slot) : slots_.erase(slot);
  }
  settling_ = std::move(settling);  // one that left meanwhile starts afresh
  return to_reset;
}

void BenchSlots::finished(const ConnectedController& controller) {
  if (auto slot = slots_.find(slot_key(controller)); slot != slots_.end()) slot->second.running = false;
}

}  // namespace kelo::cli
