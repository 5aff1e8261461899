#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "assets/asset_table.h"
#include "host/window/app_description.h"
#include "host/window/window_host.h"
#include "host/window/windows/webview2/com_ptr.h"
#include "host/window/windows/main_thread_queue.h"
#include "host/window/windows/main_window.h"
#include "host/window/windows/webview2/webview2.h"
#include "host/window/windows/webview2/webview_settings.h"

namespace kelo::host::windows {

// Starts creating the WebView2 environment with `options`; the result
// arrives through `done`, delivered by the main thread's message loop.
// The program's: the loader's CreateCoreWebView2EnvironmentWithOptions
// with its user-data folder. A test's: an environment of its own.
using EnvironmentFactory =
    std::function<HRESULT(ICoreWebView2EnvironmentOptions* options,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done)>;

// The window host on Windows: a Win32 window with a WebView2 controller
// filling its client area. Everything WebView2 is called on the main
// thread, which has joined a single-threaded apartment.
class WebView2WindowHost final : public WindowHost {
 public:
  // On the main thread, COM initialised.
  static std::expected<std::unique_ptr<WebView2WindowHost>, std::string> create(
      const AppDescription& app, const assets::AssetTable& page, EnvironmentFactory environment,
      BuildKind build = kThisBuild);
  ~WebView2WindowHost() override;

  std::expected<void, std::string> create_main_window(PageListener& listener) override;
  void fit_main_window() override;
  void guard_close(CloseGuard& guard) override { close_guard_ = &guard; }
  void run_event_loop() override;
  void post_to_main_thread(std::function<void()> task) override;
  void run_script(std::string_view script) override;

  // What the window shows, for tests: null before create_main_window.
  HWND window() const { return window_ ? window_->handle() : nullptr; }

 private:
  enum class Creation { Waiting, Ready, Failed };

  WebView2WindowHost(const AppDescription& app, const assets::AssetTable& page,
                     EnvironmentFactory environment, BuildKind build, std::unique_ptr<MainThreadQueue> queue)
      : app_(app),
        page_(page),
        make_environment_(std::move(environment)),
        build_(build),
        queue_(std::move(queue)) {}

  HRESULT on_environment(HRESULT result, ICoreWebView2Environment* environment);
  HRESULT on_controller(HRESULT result, ICoreWebView2Controller* controller);
  std::expected<void, std::string> set_up_webview();
  void fail(std::string reason);
  void follow_client_area(const RECT& client);
  bool may_close();

  const AppDescription& app_;
  const assets::AssetTable& page_;
  // First: it may hold the loader, which must outlive every WebView2 object.
  EnvironmentFactory make_environment_;
  const BuildKind build_;
  std::unique_ptr<MainThreadQueue> queue_;
  std::unique_ptr<MainWindow> window_;
  PageListener* listener_ = nullptr;
  CloseGuard* close_guard_ = nullptr;

  Creation creation_ = Creation::Waiting;
  std::string failure_;
  bool quit_ = false;  // the event loop was told to end while the webview was being made

  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> webview_;
};

}  // namespace kelo::host::windows
