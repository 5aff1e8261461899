#pragma once

#include <windows.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "host/window/app_description.h"

namespace kelo::host::windows {

// The application's top-level window: framed, resizable, with minimise,
// maximise and close, aware of each monitor's scale (per-monitor v2, from
// the manifest). Sizes are given in logical pixels and turned into the
// window's own DPI.
class MainWindow {
 public:
  struct Events {
    std::function<void(const RECT& client)> resized;  // also after a DPI change
    std::function<void()> focused;
    // The user asks to close it (the close button, Alt+F4): false keeps it.
    // Without one it closes.
    std::function<bool()> may_close;
    std::function<void()> destroyed;  // it closed; the event loop ends
  };

  // Shown, focused and centred on the primary monitor's work area, with a
  // client area of description.width x height logical pixels.
  static std::expected<std::unique_ptr<MainWindow>, std::string> create(const WindowDescription& description,
                                                                        Events events);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  HWND handle() const { return window_; }
  bool open() const { return window_ != nullptr; }
  RECT client_area() const;

  // The setup step: sized for the primary monitor (window_placement.h) and
  // centred on the monitor that shows it. Any failure leaves it as it is.
  void fit_to_primary_monitor();

 private:
  explicit MainWindow(Events events) : events_(std::move(events)) {}
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
  SIZE outer_size(SIZE client, UINT dpi) const;

  Events events_;
  HWND window_ = nullptr;
};

}  // namespace kelo::host::windows
