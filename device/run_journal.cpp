/*
 * Supplies the journal behind RunJournal::none(): one shared object, built on the first call, that
 * drops what it is given.
 */
#include "device/run_journal.h"

namespace kelo::device {

namespace {

class SilentJournal final : public RunJournal {
 public:
  void note(std::string_view) noexcept override {}
  void failure(std::string_view) noexcept override {}
};

}  // namespace

RunJournal& RunJournal::none() {
  static SilentJournal journal;
  return journal;
}

}  // namespace kelo::device
