#pragma once

#include <atomic>
#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/output/reporter.h"
#include "cli/bench/bench_slots.h"
#include "cli/road/controller_session.h"
#include "cli/bench/reset_scheduler.h"

namespace kelo::cli {

// --watch: looks at the serial listing every `poll` and resets each
// controller as it appears in a free place of the bench (see BenchSlots),
// as many at once as are plugged in, each on a thread and a session of its
// own, until stop().
class BenchWatch {
 public:
  static constexpr std::chrono::milliseconds kPoll{100};

  // `poll_clock` paces the looks; the resets keep to `platform.clock`.
  BenchWatch(const ResetPlatform& platform, device::Clock& poll_clock, Reporter& reporter)
      : platform_(platform), poll_clock_(poll_clock), reporter_(reporter) {}
  BenchWatch(const BenchWatch&) = delete;
  BenchWatch& operator=(const BenchWatch&) = delete;
  ~BenchWatch();

  // Until stop(); then every running reset winds down on its own error
  // paths. Answers each reset in the order they ended.
  std::vector<ResetSummary> run();
  // From any thread, Ctrl-C's handler included.
  void stop();

 private:
  struct Running {
    ConnectedController controller;
    std::unique_ptr<ControllerSession> session;
    ResetOutcome outcome;
    std::atomic<bool> ended{false};
    std::thread thread;
  };

  void start(const ConnectedController& controller);
  void reap(std::vector<ResetSummary>& ended);

  const ResetPlatform& platform_;
  device::Clock& poll_clock_;
  Reporter& reporter_;
  BenchSlots slots_;
  std::mutex mutex_;  // guards running_ against stop()
  std::list<Running> running_;
  std::atomic<bool> stopping_{false};
};

}  // namespace kelo::cli
