#pragma once

#include "assets/asset_table.h"
#include "host/window/app_description.h"
#include "host/window/windows/webview2/webview2.h"

namespace kelo::host::windows {

// Serves the page: every request of the webview under the application's
// origin ("app://localhost/*") is answered from the asset table
// (asset_response.h); no other request is looked at.
HRESULT serve_app_scheme(ICoreWebView2* webview, ICoreWebView2Environment* environment,
                         const AppDescription& app, const assets::AssetTable& page);

}  // namespace kelo::host::windows
