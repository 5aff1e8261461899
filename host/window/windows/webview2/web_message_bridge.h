#pragma once

#include <string_view>

#include "host/window/page_listener.h"
#include "host/window/windows/webview2/webview2.h"

namespace kelo::host::windows {

// The page's side of the bridge: window.chrome.webview.postMessage(text).
// WebView2 raises WebMessageReceived on the webview for its top-level
// document only (a frame's messages would arrive on the frame's own event,
// to which nothing subscribes), so each message goes to `listener` as from
// the main frame, with the posting document's URI; the listener checks the
// origin. Messages that are not strings are dropped.
HRESULT receive_page_messages(ICoreWebView2* webview, PageListener& listener);

// Runs `script` in the page's top-level document (answers and events).
// Main thread only.
void run_page_script(ICoreWebView2* webview, std::string_view script);

}  // namespace kelo::host::windows
