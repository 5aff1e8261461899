/*
 * Registers the handlers that hold the webview to the application's origin. lock_navigation adds
 * them one after another for top-level navigations, frames, new windows, permissions and
 * downloads, stopping at the first failure and returning its code; handlers added before that stay
 * registered. The navigation handlers borrow the app description, which must outlive them.
 */
#include "host/window/windows/webview2/navigation_lock.h"

#include "host/window/app_origin.h"
#include "host/window/windows/webview2/com_object.h"
#include "host/window/windows/host_diagnostics.h"
#include "host/window/windows/wide_text.h"

namespace kelo::host::windows {

namespace {

// Serves both navigation events, with `what` as the middle of the logged sentence: "refused to " +
// "load a frame from " + the URI. The pointer is stored as it is, so it must be a literal or live
// as long.
ComPtr<ICoreWebView2NavigationStartingEventHandler> navigation_guard(const AppDescription& app,
                                                                     const char* what) {
  return make_callback<ICoreWebView2NavigationStartingEventHandler>(
      [&app, what](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* arguments) -> HRESULT {
        CoTaskText uri;
        const HRESULT read = arguments->get_Uri(uri.put());
        // A navigation passes only if its address was read and belongs to the application; one
        // whose address cannot be read is cancelled too.
        if (SUCCEEDED(read) && is_app_uri(app, uri.utf8())) return S_OK;
        diagnose(std::string("refused to ") + what + (SUCCEEDED(read) ? uri.utf8() : "(no address)"));
        return arguments->put_Cancel(TRUE);
      });
}

}  // namespace

HRESULT lock_navigation(ICoreWebView2* webview, const AppDescription& app) {
  // Asked for before any handler is added, so a runtime without this interface fails with nothing
  // registered.
  auto webview4 = ComPtr<ICoreWebView2>::retain(webview).query<ICoreWebView2_4>();
  if (!webview4) return E_NOINTERFACE;
  // Each registration overwrites the token, as no handler is removed again.
  EventRegistrationToken token{};

  HRESULT result = webview->add_NavigationStarting(navigation_guard(app, "navigate to ").get(), &token);
  if (SUCCEEDED(result))
    result = webview->add_FrameNavigationStarting(navigation_guard(app, "load a frame from ").get(), &token);

  if (SUCCEEDED(result)) {
    // Handled without a NewWindow: nothing opens and window.open gives null.
    auto refuse_window = make_callback<ICoreWebView2NewWindowRequestedEventHandler>(
        [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* arguments) -> HRESULT {
          CoTaskText uri;
          // The address serves the log line only; the window is refused whether or not it can be
          // read.
          arguments->get_Uri(uri.put());
          diagnose("refused to open a window on " + (uri.empty() ? std::string("(no address)") : uri.utf8()));
          return arguments->put_Handled(TRUE);
        });
    result = webview->add_NewWindowRequested(refuse_window.get(), &token);
  }

  if (SUCCEEDED(result)) {
    auto deny = make_callback<ICoreWebView2PermissionRequestedEventHandler>(
        [](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* arguments) -> HRESULT {
          return arguments->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
        });
    result = webview->add_PermissionRequested(deny.get(), &token);
  }

  if (SUCCEEDED(result)) {
    auto cancel_download = make_callback<ICoreWebView2DownloadStartingEventHandler>(
        [](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* arguments) -> HRESULT {
          diagnose("refused a download");
          arguments->put_Handled(TRUE);  // no download window either
          return arguments->put_Cancel(TRUE);
        });
    result = webview4->add_DownloadStarting(cancel_download.get(), &token);
  }
  return result;
}

}  // namespace kelo::host::windows
