#pragma once

#include <functional>
#include <string_view>

namespace kelo::host {

// What the bridge needs from the window host to reach the page.
class PageChannel {
 public:
  virtual ~PageChannel() = default;
  // Any thread: runs `task` later on the main thread, the window's event loop.
  virtual void post_to_main_thread(std::function<void()> task) = 0;
  // Main thread only: evaluates `script` in the page's main frame.
  virtual void run_script(std::string_view script) = 0;
};

}  // namespace kelo::host
