#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/road/connected_controller.h"

namespace kelo::cli {

// The places of a bench that --watch keeps an eye on, and what stands in
// each: a reset running, or a controller whose reset ended and that has not
// left yet. A controller is reset when it appears in a free place; while
// its reset runs, its comings and goings (the boot loader, the restarts)
// are its reset's own; once the reset has ended it is not reset again
// until it has left and something appears in its place. A place is the
// USB path; a controller without one is keyed by its port, reset only when
// nothing else runs, and nothing else starts while it runs (its scope is
// the whole bus). A controller is reset from the second look in a row that
// lists it: a port is listed as soon as the kernel names it, before the
// system has given the user access to it (udev, the driver on Windows).
class BenchSlots {
 public:
  // One look at the listing's controllers: those to reset now.
  std::vector<ConnectedController> look(const std::vector<ConnectedController>& listed);
  // The reset started for `controller` has ended.
  void finished(const ConnectedController& controller);
  std::size_t running() const;

  // Looks in a row that must miss a finished controller before its place
  // is free: one listing that misses a port is no unplugging.
  static constexpr int kLooksToLeave = 2;

 private:
  struct Slot {
    bool running = true;
    bool alone = false;    // no USB path: the whole bus is its
    int missed_looks = 0;  // once finished
  };
  bool alone_running() const;

  std::map<std::string, Slot> slots_;
  std::set<std::string> settling_;  // listed by the last look, not yet reset
};

// The key of a controller's place: its USB path, or its port without one.
std::string slot_key(const ConnectedController& controller);

}  // namespace kelo::cli
