/*
 * Carries the page's console output from the DevTools protocol to a PageListener. Each event name
 * gets its own receiver and a handler that turns the event's JSON into at most one line.
 * Subscribing comes first, then the Runtime and Log domains are switched on. A step that cannot be
 * started fails the call, while a later refusal is only diagnosed.
 */
#include "host/window/windows/webview2/console_forwarding.h"

#include <string>

#include "host/window/windows/devtools_console.h"
#include "host/window/windows/webview2/com_object.h"
#include "host/window/windows/host_diagnostics.h"
#include "host/window/windows/wide_text.h"

namespace kelo::host::windows {

namespace {

HRESULT subscribe(ICoreWebView2* webview, std::string_view event, PageListener& listener) {
  ComPtr<ICoreWebView2DevToolsProtocolEventReceiver> receiver;
  if (const HRESULT result =
          webview->GetDevToolsProtocolEventReceiver(wide_from_utf8(event).c_str(), receiver.put());
      FAILED(result))
    return result;
  // Runs after subscribe() has returned and holds only a view of the event name and a reference to
  // the listener, so both must outlive the subscription.
  auto handler = make_callback<ICoreWebView2DevToolsProtocolEventReceivedEventHandler>(
      [event, &listener](ICoreWebView2*,
                         ICoreWebView2DevToolsProtocolEventReceivedEventArgs* arguments) -> HRESULT {
        CoTaskText parameters;
        if (const HRESULT result = arguments->get_ParameterObjectAsJson(parameters.put()); FAILED(result))
          return result;
        if (auto line = console_line_from_devtools(event, parameters.utf8()))
          listener.on_console_message(line->source, line->text);
        return S_OK;
      });
  EventRegistrationToken token{};
  return receiver->add_DevToolsProtocolEventReceived(handler.get(), &token);
}

HRESULT enable(ICoreWebView2* webview, const wchar_t* method) {
  auto done = make_callback<ICoreWebView2CallDevToolsProtocolMethodCompletedHandler>(
      [method](HRESULT result, LPCWSTR) {
        // The outcome arrives too late for the HRESULT of enable(), so it can only be reported
        // here.
        if (FAILED(result))
          diagnose("the page's console is not forwarded (" + utf8_from_wide(method) + ": " +
                   hresult_text(result) + ")");
        return S_OK;
      });
  return webview->CallDevToolsProtocolMethod(method, L"{}", done.get());
}

}  // namespace

HRESULT forward_page_console(ICoreWebView2* webview, PageListener& listener) {
  for (std::string_view event : kConsoleEvents) {
    if (const HRESULT result = subscribe(webview, event, listener); FAILED(result)) return result;
  }
  // Enabled last, so that entries a domain sends at once already find their handlers.
  HRESULT result = enable(webview, L"Runtime.enable");
  if (SUCCEEDED(result)) result = enable(webview, L"Log.enable");
  return result;
}

}  // namespace kelo::host::windows
