#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "host/window/app_description.h"
#include "assets/asset_table.h"
#include "host/window/close_guard.h"
#include "host/window/page_channel.h"
#include "host/window/page_listener.h"

namespace kelo::host {

// What a platform provides to show the application: the window and its
// webview, the page served from the asset table under the application's
// own origin, and the bridge's transport. One implementation per platform
// (WebKitGTK on Linux); everything else of the host is shared.
//
// A host must:
//  - serve `page` at app.origin() with the lookup of assets/asset_lookup.h,
//    and the content-security policy of content_security_policy.h on HTML;
//  - let the webview navigate only within is_app_uri() and open no window;
//  - hand every message the page posts to the listener with its MessageSource
//    (whether it came from the main frame, and the document's URI), and the
//    page's console messages;
//  - implement PageChannel: post to the event loop from any thread, and
//    evaluate scripts in the page's main frame;
//  - let the window close at the user's request only when the close guard
//    allows it, asking with the platform's own dialog (close_guard.h).
class WindowHost : public PageChannel {
 public:
  // Creates the window app.main_window (centred, resizable, visible and
  // focused) showing app.start_uri(); page messages go to `listener`,
  // which outlives the host.
  virtual std::expected<void, std::string> create_main_window(PageListener& listener) = 0;
  // The setup step: sizes the window for the primary monitor
  // (main_window_height) and centres it. Never fails: without a window or
  // a primary monitor it leaves the window as it is.
  virtual void fit_main_window() = 0;
  // From now on every close of the window the user asks for goes through
  // `guard`, which outlives the event loop; without one the window closes
  // at once.
  virtual void guard_close(CloseGuard& guard) = 0;
  // Runs the event loop on the calling (main) thread until the window closes.
  virtual void run_event_loop() = 0;
};

// The platform's host. `resource_dir` is the executable's folder (what
// ships beside it). Fails when there is no display or webview to use.
std::expected<std::unique_ptr<WindowHost>, std::string> make_window_host(
    const AppDescription& app, const assets::AssetTable& page, const std::filesystem::path& resource_dir);

}  // namespace kelo::host
