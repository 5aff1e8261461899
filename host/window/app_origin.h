#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/window/app_description.h"

namespace kelo::host {

// The path of `uri` ("/assets/x.js", "/" for none; query and fragment
// dropped) when the URI belongs to the application's own origin
// ("app://localhost", no port, no user), nothing otherwise.
std::optional<std::string_view> app_request_path(const AppDescription& app, std::string_view uri);

// Whether `uri` belongs to the application's own origin. The webview
// navigates only there.
bool is_app_uri(const AppDescription& app, std::string_view uri);

// Where a message of the page's bridge came from, as the webview reports it.
struct MessageSource {
  bool main_frame = false;
  std::string uri;  // of the document that posted it
  // What the host's own webview shows, when the message's origin is told by
  // another process (the web process on WebKitGTK) and so is not trusted alone.
  std::optional<std::string> view_uri;
};

// Only the application's own page, in the window's main frame, may call
// commands; where the host knows its view's URI, that must be the
// application's page too.
bool accepts_bridge_message(const AppDescription& app, const MessageSource& source);

}  // namespace kelo::host
