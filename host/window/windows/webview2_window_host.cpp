/*
 * Runs a Win32 window with a WebView2 inside it. create_main_window makes the window, starts the
 * environment and pumps messages until creation_ leaves Waiting; the environment callback starts
 * the controller, and the controller callback sets up the webview and navigates to the start page.
 * Failures in those callbacks are left in failure_ for the waiting loop's caller. run_event_loop
 * then takes over the message queue, unless the window was closed during creation.
 */
#include "host/window/windows/webview2_window_host.h"

#include <iostream>

#include "host/window/c_callback_guard.h"
#include "host/window/windows/close_dialog.h"
#include "host/window/windows/webview2/app_scheme_handler.h"
#include "host/window/windows/webview2/com_object.h"
#include "host/window/windows/webview2/console_forwarding.h"
#include "host/window/windows/webview2/environment_options.h"
#include "host/window/windows/host_diagnostics.h"
#include "host/window/windows/webview2/navigation_lock.h"
#include "host/window/windows/webview2/web_message_bridge.h"
#include "host/window/windows/wide_text.h"

namespace kelo::host::windows {

std::expected<std::unique_ptr<WebView2WindowHost>, std::string> WebView2WindowHost::create(
    const AppDescription& app, const assets::AssetTable& page, EnvironmentFactory environment,
    BuildKind build) {
  auto queue = MainThreadQueue::create();
  if (!queue) return std::unexpected(queue.error());
  return std::unique_ptr<WebView2WindowHost>(
      new WebView2WindowHost(app, page, std::move(environment), build, std::move(*queue)));
}

WebView2WindowHost::~WebView2WindowHost() {
  // Close detaches every handler the host gave the webview.
  if (controller_) controller_->Close();
  // The webview and its controller go before the window that hosts them, and a resize or focus
  // event raised while the window goes away finds controller_ empty.
  webview_.reset();
  controller_.reset();
  environment_.reset();
  window_.reset();
}

std::expected<void, std::string> WebView2WindowHost::create_main_window(PageListener& listener) {
  // Set before creation starts, because set_up_webview() dereferences it from inside the message
  // loop below; the listener must outlive the webview's handlers.
  listener_ = &listener;
  auto window = MainWindow::create(
      app_.main_window, MainWindow::Events{
                            .resized = [this](const RECT& client) { follow_client_area(client); },
                            .focused =
                                [this] {
                                  if (controller_)
                                    controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
                                },
                            .may_close = [this] { return may_close(); },
                            .destroyed = [] {},
                        });
  if (!window) return std::unexpected(window.error());
  window_ = std::move(*window);

  auto done = make_callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [this](HRESULT result, ICoreWebView2Environment* environment) {
        return on_environment(result, environment);
      });
  const HRESULT started = make_environment_(make_environment_options(app_).get(), done.get());
  if (FAILED(started))
    return std::unexpected("cannot create the WebView2 environment: " + hresult_text(started));

  // The environment and the controller arrive through the message loop.
  MSG message;
  // The callbacks run on this thread while it dispatches messages, so creation_ needs no lock and
  // is tested again after each message.
  while (creation_ == Creation::Waiting) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {  // WM_QUIT: the window was closed before the webview was there
      // Closing early is not an error: the caller gets success, and run_event_loop() then returns
      // at once.
      quit_ = true;
      return {};
    }
    if (got == -1)
      return std::unexpected("the event loop failed: " + hresult_text(HRESULT_FROM_WIN32(GetLastError())));
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (creation_ == Creation::Failed) return std::unexpected(failure_);
  return {};
}

HRESULT WebView2WindowHost::on_environment(HRESULT result, ICoreWebView2Environment* environment) {
  if (creation_ != Creation::Waiting) return S_OK;
  if (FAILED(result) || environment == nullptr) {
    // Success with a null object is reported as E_POINTER, as the text of a success code would
    // explain nothing.
    fail("cannot create the WebView2 environment: " + hresult_text(FAILED(result) ? result : E_POINTER));
    return S_OK;
  }
  if (!window_->open()) {
    fail("the window was closed");
    return S_OK;
  }
  // The argument is only borrowed for the callback, so the host takes its own reference.
  environment_ = ComPtr<ICoreWebView2Environment>::retain(environment);
  auto done = make_callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      [this](HRESULT created, ICoreWebView2Controller* controller) {
        return on_controller(created, controller);
      });

  // InPrivate where the runtime offers it: nothing of the page is kept
  // between runs.
  HRESULT started = E_NOINTERFACE;
  // started stays E_NOINTERFACE when the runtime lacks this interface or the options cannot be
  // made private, and the plain call below is then used. Another error, such as E_FAIL from the
  // call with options, skips that fallback and ends creation.
  if (auto environment10 = environment_.query<ICoreWebView2Environment10>()) {
    ComPtr<ICoreWebView2ControllerOptions> options;
    if (SUCCEEDED(environment10->CreateCoreWebView2ControllerOptions(options.put())) && options &&
        SUCCEEDED(options->put_IsInPrivateModeEnabled(TRUE))) {
      started = environment10->CreateCoreWebView2ControllerWithOptions(window_->handle(), options.get(),
                                                                       done.get());
    }
  }
  if (started == E_NOINTERFACE)
    started = environment_->CreateCoreWebView2Controller(window_->handle(), done.get());
  if (FAILED(started)) fail("cannot create the webview: " + hresult_text(started));
  return S_OK;
}

HRESULT WebView2WindowHost::on_controller(HRESULT result, ICoreWebView2Controller* controller) {
  // A result that comes after creation has failed or finished is ignored.
  if (creation_ != Creation::Waiting) return S_OK;
  if (FAILED(result) || controller == nullptr) {
    fail("cannot create the webview: " + hresult_text(FAILED(result) ? result : E_POINTER));
    return S_OK;
  }
  controller_ = ComPtr<ICoreWebView2Controller>::retain(controller);
  if (auto ready = set_up_webview(); !ready) {
    fail("cannot set up the webview: " + ready.error());
    return S_OK;
  }
  creation_ = Creation::Ready;
  return S_OK;
}

std::expected<void, std::string> WebView2WindowHost::set_up_webview() {
  // Names the step in its error. Each later step is skipped once ready holds an error, so the
  // first failure is kept: a refused lock reads "cannot set up the webview: the navigation lock: "
  // and then the system's text.
  auto step = [](const char* what, HRESULT result) -> std::expected<void, std::string> {
    if (FAILED(result)) return std::unexpected(std::string(what) + ": " + hresult_text(result));
    return {};
  };
  auto ready = step("the webview", controller_->get_CoreWebView2(webview_.put()));
  ComPtr<ICoreWebView2Settings> settings;
  if (ready) ready = step("its settings", webview_->get_Settings(settings.put()));
  if (ready) ready = step("its settings", apply_webview_settings(settings.get(), build_));
  // Before anything loads: the lock, the page's files, the bridge, the console.
  if (ready) ready = step("the navigation lock", lock_navigation(webview_.get(), app_));
  if (ready)
    ready = step("the app scheme", serve_app_scheme(webview_.get(), environment_.get(), app_, page_));
  if (ready) ready = step("the bridge", receive_page_messages(webview_.get(), *listener_));
  if (ready) ready = step("the console", forward_page_console(webview_.get(), *listener_));
  if (!ready) return ready;

  // Registered before Navigate, so that a process failing during the first load is reported too.
  auto crashed = make_callback<ICoreWebView2ProcessFailedEventHandler>(
      [](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* arguments) {
        COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
        arguments->get_ProcessFailedKind(&kind);
        diagnose("a process of the webview failed (kind " + std::to_string(static_cast<int>(kind)) + ")");
        return S_OK;
      });
  EventRegistrationToken token{};
  webview_->add_ProcessFailed(crashed.get(), &token);

  // Resizes that came before the controller existed were dropped, so the current size is applied
  // here.
  follow_client_area(window_->client_area());
  ready = step("showing it", controller_->put_IsVisible(TRUE));
  // Navigate only starts the load, so Ready does not mean that the page has been shown.
  if (ready) ready = step("the page", webview_->Navigate(wide_from_utf8(app_.start_uri()).c_str()));
  return ready;
}

void WebView2WindowHost::fail(std::string reason) {
  creation_ = Creation::Failed;
  failure_ = std::move(reason);
}

void WebView2WindowHost::follow_client_area(const RECT& client) {
  if (controller_) controller_->put_Bounds(client);
}

// Without a guard the window closes unasked. The guard is borrowed and must live as long as the
// window can ask.
bool WebView2WindowHost::may_close() {
  if (close_guard_ == nullptr) return true;
  // Called from the window procedure; a guard that fails lets the window
  // close, as it did before it asked.
  return guard_c_callback(
      std::cerr, "a close of the window",
      [this] {
        return close_guard_->may_close(
            [this](const CloseQuestion& question) { return ask_to_close(window_->handle(), question); });
      },
      true);
}

void WebView2WindowHost::fit_main_window() {
  if (window_) window_->fit_to_primary_monitor();
}

void WebView2WindowHost::run_event_loop() {
  // GetMessageW already took the WM_QUIT that set quit_ off the queue, so another loop could wait
  // forever.
  if (quit_) return;
  MSG message;
  // Stops at WM_QUIT (0) and on an error (-1), which a plain test for nonzero would take for a
  // message.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void WebView2WindowHost::post_to_main_thread(std::function<void()> task) { queue_->post(std::move(task)); }

void WebView2WindowHost::run_script(std::string_view script) {
  // Scripts sent before the webview exists or after the window has closed are dropped, not queued.
  if (webview_ && window_ && window_->open()) run_page_script(webview_.get(), script);
}

}  // namespace kelo::host::windows
