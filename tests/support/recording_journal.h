#pragma once

#include <string>
#include <vector>

#include "device/run_journal.h"

namespace kelo::test {

// Keeps what device operations told their journal, in order.
class RecordingJournal final : public device::RunJournal {
 public:
  std::vector<std::string> notes;
  std::vector<std::string> failures;

  void note(std::string_view text) noexcept override { notes.emplace_back(text); }
  void failure(std::string_view cause) noexcept override { failures.emplace_back(cause); }
};

}  // namespace kelo::test
