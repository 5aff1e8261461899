/*
 * Carries text both ways between page and host: receive_page_messages passes the page's string
 * messages to the listener, and run_page_script sends script the other way. The listener is held
 * by reference and must outlive the handler.
 */
#include "host/window/windows/webview2/web_message_bridge.h"

#include "host/window/windows/webview2/com_object.h"
#include "host/window/windows/host_diagnostics.h"
#include "host/window/windows/wide_text.h"

namespace kelo::host::windows {

HRESULT receive_page_messages(ICoreWebView2* webview, PageListener& listener) {
  auto handler = make_callback<ICoreWebView2WebMessageReceivedEventHandler>(
      [&listener](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* arguments) -> HRESULT {
        CoTaskText source;
        if (const HRESULT result = arguments->get_Source(source.put()); FAILED(result)) return result;
        CoTaskText text;
        // The call fails for a message that is not a string; that is logged and reported as
        // handled, not as an error.
        if (FAILED(arguments->TryGetWebMessageAsString(text.put()))) {
          diagnose("ignored a message of the page that is not a string, from " + source.utf8());
          return S_OK;
        }
        listener.on_page_message(MessageSource{.main_frame = true, .uri = source.utf8()}, text.utf8());
        return S_OK;
      });
  EventRegistrationToken token{};
  return webview->add_WebMessageReceived(handler.get(), &token);
}

// Failures are logged, not returned, and can show at two points: when the script is started, or
// later in the completion handler. The script's result value is ignored.
void run_page_script(ICoreWebView2* webview, std::string_view script) {
  auto done = make_callback<ICoreWebView2ExecuteScriptCompletedHandler>([](HRESULT result, LPCWSTR) {
    if (FAILED(result)) diagnose("a script for the page failed: " + hresult_text(result));
    return S_OK;
  });
  if (const HRESULT result = webview->ExecuteScript(wide_from_utf8(script).c_str(), done.get());
      FAILED(result))
    diagnose("a script for the page could not start: " + hresult_text(result));
}

}  // namespace kelo::host::windows
