#pragma once

// What the WebKitGTK host and its web process extension (the page's side
// of the bridge, loaded into WebKit's web process) say to each other.
namespace kelo::host::gtk_page_extension {

// Folder beside the executable that holds the extension.
inline constexpr const char* kFolder = "webkit-extension";
inline constexpr const char* kFileName = "kelo-page-bridge.so";

// A message the page posted: (text, posted from the main frame, document URI).
inline constexpr const char* kPageMessage = "kelo-page-message";
inline constexpr const char* kPageMessageType = "(sbs)";

// A script of the host for the page (a command's answer, an event), run in
// its main frame: (script). The other way round from the messages above.
inline constexpr const char* kRunScript = "kelo-run-script";
inline constexpr const char* kRunScriptType = "(s)";

// A console message: (from the page's console API, text).
inline constexpr const char* kConsoleMessage = "kelo-console-message";
inline constexpr const char* kConsoleMessageType = "(bs)";

}  // namespace kelo::host::gtk_page_extension
