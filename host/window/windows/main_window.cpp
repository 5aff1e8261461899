#include "host/window/windows/main_window.h"

#include <shellscalingapi.h>

#include <optional>

#include "host/window/windows/wide_text.h"
#include "host/window/windows/window_placement.h"

namespace kelo::host::windows {

namespace {

constexpr wchar_t kWindowClassName[] = L"KeloFactoryResetWindow";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kExtendedStyle = 0;

struct MonitorArea {
  RECT monitor;
  RECT work;
  UINT dpi;
};

std::optional<MonitorArea> monitor_area(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  // No monitor, or one that has just gone, gives nothing, and the callers fall back or leave the
  // window alone.
  if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) return std::nullopt;
  UINT dpi_x = USER_DEFAULT_SCREEN_DPI;
  UINT dpi_y = USER_DEFAULT_SCREEN_DPI;
  // On failure the DPI is set back to 96 (100 %), whatever the call may have written.
  if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y))) dpi_y = USER_DEFAULT_SCREEN_DPI;
  return MonitorArea{info.rcMonitor, info.rcWork, dpi_y};
}

// The system's main display, whichever monitor shows the window.
std::optional<MonitorArea> primary_monitor() {
  // The primary monitor's top-left corner is the origin of the virtual screen, so this point finds
  // it.
  return monitor_area(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

// Call this right after the failing function, since another system call may overwrite the thread's
// last error.
std::string last_error_text() { return hresult_text(HRESULT_FROM_WIN32(GetLastError())); }

}  // namespace

std::expected<std::unique_ptr<MainWindow>, std::string> MainWindow::create(
    const WindowDescription& description, Events events) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = &MainWindow::procedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  // The executable's first icon group (none in a test program).
  window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  window_class.lpszClassName = kWindowClassName;
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return std::unexpected("cannot register the window class: " + last_error_text());

  // The object must exist before its window, because CreateWindowExW passes its address to the
  // procedure while still running.
  std::unique_ptr<MainWindow> window(new MainWindow(std::move(events)));
  const auto primary = primary_monitor();
  const UINT dpi = primary ? primary->dpi : USER_DEFAULT_SCREEN_DPI;
  const SIZE size = window->outer_size(
      SIZE{physical_pixels(description.width, dpi), physical_pixels(description.height, dpi)}, dpi);
  // Without a primary monitor the system chooses the position.
  const POINT position =
      primary ? centred_position(primary->work, size) : POINT{CW_USEDEFAULT, CW_USEDEFAULT};

  // The procedure keeps `window_` from WM_NCCREATE on.
  HWND handle =
      CreateWindowExW(kExtendedStyle, kWindowClassName, wide_from_utf8(description.title).c_str(), kStyle,
                      position.x, position.y, size.cx, size.cy, nullptr, nullptr, instance, window.get());
  if (handle == nullptr) return std::unexpected("cannot create the window: " + last_error_text());
  // Showing and focusing send messages at once, so the resized and focused callbacks can run
  // before create() returns.
  ShowWindow(handle, SW_SHOWNORMAL);
  UpdateWindow(handle);
  SetForegroundWindow(handle);
  return window;
}

MainWindow::~MainWindow() {
  // Already null if the user closed the window. Otherwise WM_DESTROY gets default handling here,
  // so no quit message is posted.
  if (window_ != nullptr) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);  // no events into a window object being destroyed
    DestroyWindow(window_);
  }
}

RECT MainWindow::client_area() const {
  RECT area{};
  if (window_ != nullptr) GetClientRect(window_, &area);
  return area;
}

SIZE MainWindow::outer_size(SIZE client, UINT dpi) const {
  RECT frame{0, 0, client.cx, client.cy};
  // Grows the client rectangle by the borders and title bar, whose thickness depends on the DPI.
  // The left and top edges turn negative, hence the subtraction below.
  AdjustWindowRectExForDpi(&frame, kStyle, FALSE, kExtendedStyle, dpi);
  return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

void MainWindow::fit_to_primary_monitor() {
  if (window_ == nullptr) return;
  const auto primary = primary_monitor();
  if (!primary) return;
  // The window may be on a monitor with another scale than the primary one, so its own DPI is
  // passed separately and also sizes the frame.
  const UINT dpi = GetDpiForWindow(window_);
  const SIZE size = outer_size(fitted_client_size(primary->monitor, primary->dpi, dpi), dpi);
  const auto shown_on = monitor_area(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY));
  const POINT position = centred_position(shown_on ? shown_on->work : primary->work, size);
  SetWindowPos(window_, nullptr, position.x, position.y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK MainWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    // CreateWindowExW has not returned yet, but handle_message() already needs the handle for
    // default processing.
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // True for messages that come before WM_NCCREATE and for those after the link is cleared, such
  // as WM_NCDESTROY.
  if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  return self->handle_message(message, wparam, lparam);
}

LRESULT MainWindow::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      if (events_.resized) events_.resized(client_area());
      return 0;
    case WM_DPICHANGED: {
      // The system's suggestion keeps the window's logical size on the new monitor.
      const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SETFOCUS:
      if (events_.focused) events_.focused();
      return 0;
    case WM_CLOSE:
      if (events_.may_close && !events_.may_close()) return 0;
      if (window_ != nullptr) DestroyWindow(window_);
      return 0;
    case WM_DESTROY: {
      HWND closing = window_;
      window_ = nullptr;
      SetWindowLongPtrW(closing, GWLP_USERDATA, 0);
      if (events_.destroyed) events_.destroyed();
      PostQuitMessage(0);
      return 0;
    }
    default:
      return DefWindowProcW(window_, message, wparam, lparam);
  }
}

}  // namespace kelo::host::windows
