#pragma once

#include <string_view>

namespace kelo::device {

// Where device operations tell support what happened: the controllers and
// ports they saw, the images they wrote, and why they failed. Protocol code
// talks to this interface and never to a file; the host decides where the
// lines go. Writing is fire and forget.
class RunJournal {
 public:
  virtual ~RunJournal() = default;
  // A fact worth keeping ("image firmware/setup.bin written: ...").
  virtual void note(std::string_view text) noexcept = 0;
  // The cause of a failure, in words ("device answered errWRITE while ...").
  virtual void failure(std::string_view cause) noexcept = 0;

  // A journal that keeps nothing, for callers that have none.
  static RunJournal& none();
};

}  // namespace kelo::device
