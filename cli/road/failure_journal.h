#pragma once

#include <string>
#include <string_view>

#include "cli/road/failure_trail.h"
#include "device/run_journal.h"

namespace kelo::cli {

// The device link's journal for one reset. The cause of the last failure
// is kept: it names what the DeviceError alone cannot ("firmware/setup.bin:
// SHA-256 differs from firmware/SHA256SUMS"), for the reset's last line.
// Every line also goes on to the run log, led by `who` when several
// controllers share it.
class FailureJournal final : public device::RunJournal {
 public:
  explicit FailureJournal(device::RunJournal& next = device::RunJournal::none(), std::string who = {})
      : next_(next), lead_(who.empty() ? std::string() : who + ": ") {}

  void note(std::string_view text) noexcept override { pass_on(text, false); }
  // Fire and forget, as every journal: a cause that cannot be kept is lost.
  void failure(std::string_view cause) noexcept override {
    try {
      last_.note(std::string(cause));
    } catch (...) {
    }
    pass_on(cause, true);
  }

  std::string last() const { return last_.last(); }
  void clear() { last_.clear(); }

 private:
  void pass_on(std::string_view text, bool failure) noexcept {
    try {
      const std::string line = lead_ + std::string(text);
      failure ? next_.failure(line) : next_.note(line);
    } catch (...) {
    }
  }

  device::RunJournal& next_;
  std::string lead_;
  FailureTrail last_;  // the same keeping of a last text, under its lock
};

}  // namespace kelo::cli
