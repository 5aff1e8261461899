#pragma once

#include <functional>
#include <string_view>

#include "host/window/close_question.h"

namespace kelo::host {

enum class CloseAnswer { CloseAnyway, KeepGoing };

// The platform's dialog: asks `question`, modal to the window, and gives the
// user's answer. Anything but the "close anyway" button (Escape, the
// dialog's own close) keeps going.
using CloseDialog = std::function<CloseAnswer(const CloseQuestion& question)>;

// Decides whether the window may close when the user asks it to. A
// controller interrupted while an image is erased or written into it is
// left without firmware, so then the user is asked first; at any other
// moment the window closes at once.
class CloseGuard {
 public:
  using Writing = std::function<bool()>;               // whether an image is being erased or written now
  using Note = std::function<void(std::string_view)>;  // for the run log

  CloseGuard(Writing writing, const CloseQuestion& question, Note note = {})
      : writing_(std::move(writing)), question_(question), note_(std::move(note)) {}

  // On the main thread, for each close the user asks for. A close asked for
  // while the dialog is open (the system may still deliver one) is refused:
  // the dialog's answer decides.
  bool may_close(const CloseDialog& dialog);

 private:
  Writing writing_;
  const CloseQuestion& question_;
  Note note_;
  bool asking_ = false;
};

}  // namespace kelo::host
