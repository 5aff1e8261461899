#include "host/window/windows/close_dialog.h"

#include <commctrl.h>

#include <expected>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>

#include "host/window/windows/host_diagnostics.h"
#include "host/window/windows/wide_text.h"

namespace kelo::host::windows {

namespace {

constexpr int kCloseAnywayButton = 100;
// The dialog's cancel button: Escape and the dialog's own close press it.
constexpr int kKeepGoingButton = IDCANCEL;

using TaskDialogIndirectFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

struct FreeLibraryAfter {
  void operator()(HMODULE library) const { FreeLibrary(library); }
};
using LoadedLibrary = std::unique_ptr<std::remove_pointer_t<HMODULE>, FreeLibraryAfter>;

std::expected<CloseAnswer, std::string> ask_in_task_dialog(HWND owner, const CloseQuestion& question) {
  // By name: the activation context of the manifest picks version 6.
  LoadedLibrary controls(LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  if (!controls)
    return std::unexpected("cannot load the common controls: " +
                           hresult_text(HRESULT_FROM_WIN32(GetLastError())));
  // GetProcAddress gives a generic function pointer; this is its real type.
  auto* task_dialog = reinterpret_cast<TaskDialogIndirectFunction>(
      reinterpret_cast<void*>(GetProcAddress(controls.get(), "TaskDialogIndirect")));
  if (task_dialog == nullptr)
    return std::unexpected(std::string("the common controls in use have no task dialog (not version 6)"));

  const std::wstring title = wide_from_utf8(question.title);
  const std::wstring heading = wide_from_utf8(question.heading);
  const std::wstring detail = wide_from_utf8(question.detail);
  const std::wstring close_anyway = wide_from_utf8(question.close_anyway);
  const std::wstring keep_going = wide_from_utf8(question.keep_going);
  const TASKDIALOG_BUTTON buttons[] = {{kCloseAnywayButton, close_anyway.c_str()},
                                       {kKeepGoingButton, keep_going.c_str()}};
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  config.pszWindowTitle = title.c_str();
  config.pszMainIcon = TD_WARNING_ICON;
  config.pszMainInstruction = heading.c_str();
  config.pszContent = detail.c_str();
  config.cButtons = static_cast<UINT>(std::size(buttons));
  config.pButtons = buttons;
  config.nDefaultButton = kKeepGoingButton;
  int pressed = 0;
  if (const HRESULT shown = task_dialog(&config, &pressed, nullptr, nullptr); FAILED(shown))
    return std::unexpected("the task dialog failed: " + hresult_text(shown));
  return pressed == kCloseAnywayButton ? CloseAnswer::CloseAnyway : CloseAnswer::KeepGoing;
}

}  // namespace

CloseAnswer ask_to_close(HWND owner, const CloseQuestion& question) {
  auto answer = ask_in_task_dialog(owner, question);
  if (answer) return *answer;
  diagnose("could not ask before closing the window: " + answer.error());
  return CloseAnswer::CloseAnyway;
}

}  // namespace kelo::host::windows
