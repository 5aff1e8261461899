#pragma once

#include "host/window/app_description.h"
#include "host/window/windows/webview2/com_ptr.h"
#include "host/window/windows/webview2/webview2.h"

namespace kelo::host::windows {

// What the environment is created with (the SDK's WRL-based helper does
// not build with MinGW): the application's scheme registered as a secure
// scheme with an authority ("app://localhost"), requests to it allowed
// from the application's own origin only, and the runtime version the
// pinned SDK corresponds to.
ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(const AppDescription& app);

}  // namespace kelo::host::windows
