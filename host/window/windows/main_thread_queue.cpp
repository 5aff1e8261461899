/*
 * Moves heap-allocated tasks to the main thread as window messages. post() packs the task's
 * pointer into the message, and procedure() takes it back when the event loop dispatches it.
 * Ownership travels with the message, so each path that ends one must also delete its task.
 */
#include "host/window/windows/main_thread_queue.h"

#include <exception>

#include "host/window/windows/host_diagnostics.h"
#include "host/window/windows/wide_text.h"

namespace kelo::host::windows {

namespace {

constexpr UINT kRunTask = WM_APP + 1;
constexpr wchar_t kQueueClassName[] = L"KeloMainThreadQueue";

using Task = std::function<void()>;

}  // namespace

std::expected<std::unique_ptr<MainThreadQueue>, std::string> MainThreadQueue::create() {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &MainThreadQueue::procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = kQueueClassName;
  // The class stays registered after a queue is destroyed, so a later create() in the same process
  // finds it and goes on.
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return std::unexpected("cannot register the task window: " +
                           hresult_text(HRESULT_FROM_WIN32(GetLastError())));
  HWND window = CreateWindowExW(0, kQueueClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr)
    return std::unexpected("cannot create the task window: " +
                           hresult_text(HRESULT_FROM_WIN32(GetLastError())));
  return std::unique_ptr<MainThreadQueue>(new MainThreadQueue(window));
}

MainThreadQueue::~MainThreadQueue() {
  // Cleared first, so that a post() starting from now on sees null and deletes its own task.
  HWND window = window_.exchange(nullptr);
  MSG message;
  // Destroying the window would discard waiting messages without freeing the tasks they point to.
  while (PeekMessageW(&message, window, kRunTask, kRunTask, PM_REMOVE))
    delete reinterpret_cast<Task*>(message.lParam);
  DestroyWindow(window);
}

void MainThreadQueue::post(std::function<void()> task) {
  auto* posted = new Task(std::move(task));
  HWND window = window_.load();
  // The message owns the task only if posting succeeds.
  if (window == nullptr || !PostMessageW(window, kRunTask, 0, reinterpret_cast<LPARAM>(posted)))
    delete posted;
}

LRESULT CALLBACK MainThreadQueue::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != kRunTask) return DefWindowProcW(window, message, wparam, lparam);
  // Owned again from here, so the task is freed even when it throws.
  std::unique_ptr<Task> task(reinterpret_cast<Task*>(lparam));
  try {
    (*task)();
  } catch (const std::exception& error) {
    diagnose(std::string("a task on the main thread failed: ") + error.what());
  }
  return 0;
}

}  // namespace kelo::host::windows
