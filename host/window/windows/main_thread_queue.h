#pragma once

#include <windows.h>

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace kelo::host::windows {

// Work handed to the main thread from any thread: each task is a message
// posted to a message-only window of the main thread, run when the event
// loop dispatches it. A window (not the thread's queue) so that tasks also
// run while a modal loop (moving or resizing the window) pumps messages.
class MainThreadQueue {
 public:
  // On the main thread.
  static std::expected<std::unique_ptr<MainThreadQueue>, std::string> create();
  // On the main thread: tasks still waiting are dropped unrun.
  ~MainThreadQueue();
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  // Any thread. Dropped when the queue is gone.
  void post(std::function<void()> task);

 private:
  explicit MainThreadQueue(HWND window) : window_(window) {}
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  std::atomic<HWND> window_;
};

}  // namespace kelo::host::windows
