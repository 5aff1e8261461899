#pragma once

#include <string_view>

#include "host/window/app_origin.h"

namespace kelo::host {

enum class ConsoleSource {
  Page,   // the page's own console.log, console.error, ...
  Other,  // script errors, refused loads and other messages of the webview
};

// What the window host hands over from the page, on the main thread.
class PageListener {
 public:
  virtual ~PageListener() = default;
  virtual void on_page_message(const MessageSource& source, std::string_view text) = 0;
  virtual void on_console_message(ConsoleSource source, std::string_view text) = 0;
};

}  // namespace kelo::host
