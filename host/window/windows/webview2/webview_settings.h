#pragma once

#include "host/window/windows/webview2/webview2.h"

namespace kelo::host::windows {

enum class BuildKind { Debug, Release };

// The build this host was compiled as: release builds lock the webview down.
#ifdef NDEBUG
inline constexpr BuildKind kThisBuild = BuildKind::Release;
#else
inline constexpr BuildKind kThisBuild = BuildKind::Debug;
#endif

// The webview's settings: web messages on (the bridge), host objects off
// (the bridge is the only way in), nothing saved from forms. A release
// build has no developer tools, no default context menu and no browser
// accelerator keys (no reload, no find, no print); a debug build keeps the
// webview's defaults for them.
HRESULT apply_webview_settings(ICoreWebView2Settings* settings, BuildKind build);

}  // namespace kelo::host::windows
