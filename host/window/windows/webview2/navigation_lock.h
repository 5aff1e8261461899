#pragma once

#include "host/window/app_description.h"
#include "host/window/windows/webview2/webview2.h"

namespace kelo::host::windows {

// Keeps the webview on the application's page: top-level and frame
// navigations outside the application's origin are cancelled, requests for
// a new window are refused (window.open gives null), downloads are
// cancelled and permission requests denied. Needs ICoreWebView2_4
// (downloads); fails without it.
HRESULT lock_navigation(ICoreWebView2* webview, const AppDescription& app);

}  // namespace kelo::host::windows
