#pragma once

#include <windows.h>

#include "host/window/close_guard.h"

namespace kelo::host::windows {

// The close guard's dialog on Windows: a task dialog modal to `owner`, its
// two buttons the question's answers, "Keep going" the default (Return),
// and Escape or the dialog's own close keeping going too. The task dialog
// is in version 6 of the common controls, which the program's manifest
// asks for. When it cannot be shown, nothing can ask and the window
// closes, as it did before anything asked; the cause goes to standard error.
CloseAnswer ask_to_close(HWND owner, const CloseQuestion& question);

}  // namespace kelo::host::windows
