#include "cli/bench/bench_watch.h"

#include "cli/road/single_reset.h"

namespace kelo::cli {

BenchWatch::~BenchWatch() {
  stop();
  for (auto& reset : running_) {
    if (reset.thread.joinable()) reset.thread.join();
  }
}

void BenchWatch::stop() {
  stopping_ = true;
  std::lock_guard lock(mutex_);
  for (auto& reset : running_) reset.session->stop().interrupt();
}

void BenchWatch::start(const ConnectedController& controller) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  const ControllerScope scope =
      controller.usb_path ? ControllerScope::at(*controller.usb_path) : ControllerScope::unplaced();
  auto& reset = running_.emplace_back();
  reset.controller = controller;
  reset.session = std::make_unique<ControllerSession>(
      platform_.serial, platform_.usb, platform_.clock, scope, platform_.resource_dir,
      platform_.log != nullptr ? *platform_.log : device::RunJournal::none(), controller.port);
  reporter_.controllers_found({controller});
  reset.thread = std::thread([this, &reset] {
    reset.outcome = run_reset(*reset.session, reset.controller, reporter_, reset.controller.port);
    reset.ended = true;
  });
}

void BenchWatch::reap(std::vector<ResetSummary>& ended) {
  std::lock_guard lock(mutex_);
  for (auto reset = running_.begin(); reset != running_.end();) {
    if (!reset->ended) {
      ++reset;
      continue;
    }
    if (reset->thread.joinable()) reset->thread.join();
    slots_.finished(reset->controller);
    ended.push_back({reset->controller, reset->outcome});
    reset = running_.erase(reset);
  }
}

std::vector<ResetSummary> BenchWatch::run() {
  std::vector<ResetSummary> ended;
  while (!stopping_) {
    reap(ended);
    // A listing that fails is looked at again at the next poll; the places
    // stand as they were.
    if (auto ports = platform_.serial.list_ports()) {
      for (const auto& controller : slots_.look(connected_controllers(*ports))) start(controller);
    }
    poll_clock_.sleep(kPoll);
  }
  {
    std::lock_guard lock(mutex_);
    for (auto& reset : running_) reset.session->stop().interrupt();
  }
  for (auto& reset : running_) reset.thread.join();
  reap(ended);
  return ended;
}

}  // namespace kelo::cli
