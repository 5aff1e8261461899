#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/window/page_listener.h"

namespace kelo::host::windows {

// The DevTools protocol events that carry what the page says on its
// console, what it throws and what the webview refuses to load. A webview
// without a console event of its own (WebView2) subscribes to these.
inline constexpr std::string_view kConsoleApiCalled = "Runtime.consoleAPICalled";
inline constexpr std::string_view kExceptionThrown = "Runtime.exceptionThrown";
inline constexpr std::string_view kLogEntryAdded = "Log.entryAdded";
inline constexpr std::string_view kConsoleEvents[] = {kConsoleApiCalled, kExceptionThrown, kLogEntryAdded};

struct ConsoleLine {
  ConsoleSource source;
  std::string text;
};

// One line for the page's listener from the event `event` with its
// parameters (JSON): a console call's values joined by spaces, as the page
// wrote them (strings as they are, other values as JSON or as DevTools
// describes them); an uncaught exception or a webview log entry as
// ConsoleSource::Other. Nothing for other events or parameters that are
// not what the protocol sends.
std::optional<ConsoleLine> console_line_from_devtools(std::string_view event,
                                                      std::string_view parameters_json);

}  // namespace kelo::host::windows
