/*
 * Lets a close through at once unless an image is being written, and otherwise turns the dialog's
 * answer into the decision, with one flag marking that a dialog is open.
 */
#include "host/window/close_guard.h"

namespace kelo::host {

namespace {

// Marks the dialog open for as long as it is, whichever way it ends.
class OpenDialog {
 public:
  explicit OpenDialog(bool& open) : open_(open) { open_ = true; }
  ~OpenDialog() { open_ = false; }
  OpenDialog(const OpenDialog&) = delete;
  OpenDialog& operator=(const OpenDialog&) = delete;

 private:
  bool& open_;
};

}  // namespace

bool CloseGuard::may_close(const CloseDialog& dialog) {
  if (asking_) return false;
  if (!writing_()) return true;
  CloseAnswer answer = CloseAnswer::KeepGoing;
  {
    // The inner scope clears the flag before the note is made, and also when the dialog throws; a
    // flag left set would refuse every later close.
    const OpenDialog open(asking_);
    answer = dialog(question_);
  }
  const bool closing = answer == CloseAnswer::CloseAnyway;
  if (note_) {
    note_(closing ? "closing the window while an image was written: the user closed it anyway"
                  : "closing the window while an image was written: the user kept it open");
  }
  return closing;
}

}  // namespace kelo::host
