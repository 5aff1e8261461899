#pragma once

#include "host/window/page_listener.h"
#include "host/window/windows/webview2/webview2.h"

namespace kelo::host::windows {

// WebView2 has no console event: the page's console calls, its uncaught
// exceptions and the webview's log entries (refused loads, policy
// violations) come through the DevTools protocol (devtools_console.h) and
// go to `listener` one line each, so the wizard's state trace reaches
// standard output as on the other platforms.
HRESULT forward_page_console(ICoreWebView2* webview, PageListener& listener);

}  // namespace kelo::host::windows
