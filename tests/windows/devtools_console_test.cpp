/*
 * Feeds pairs of a DevTools event name and its JSON parameters to console_line_from_devtools and
 * checks what comes back. One table holds events that must give a line, with the source and the
 * exact text expected; the other holds input that must give nothing, from an event of another kind
 * to JSON of the wrong shape. Both tests walk their table in a loop and put the row into a trace,
 * so that a failure names the row it came from.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/window/windows/devtools_console.h"

namespace kelo::host::windows {
namespace {

// A row of the table below: event and parameters go in, source and text must come out. The name
// only labels the failure.
struct EventCase {
  std::string_view name;
  std::string event;
  std::string parameters;
  // Page for what the page itself logged; Other for uncaught exceptions and for entries of the
  // browser's log.
  ConsoleSource source;
  // Compared whole, so a stray blank or line end fails the row. It may hold line breaks of its
  // own, as an error's stack does.
  std::string text;
};

// DevTools counts lines from zero and people from one, so lineNumber 9 is expected as ":10" after
// the address. The exception row without a url gets no address, though it has a line number.
TEST(DevToolsConsole, TurnsEachEventIntoOneLine) {
  const EventCase cases[] = {
      {"the wizard's state trace", "Runtime.consoleAPICalled",
       R"json({"type":"log","args":[{"type":"string","value":"********** STATE splash"}],"executionContextId":1})json",
       ConsoleSource::Page, "********** STATE splash"},
      {"values joined by spaces", "Runtime.consoleAPICalled",
       R"json({"type":"info","args":[{"type":"string","value":"language"},{"type":"number","value":2,"description":"2"},
          {"type":"boolean","value":true},{"type":"object","subtype":"null","value":null}]})json",
       ConsoleSource::Page, "language 2 true null"},
      {"values without a JSON form", "Runtime.consoleAPICalled",
       R"json({"type":"log","args":[{"type":"undefined"},{"type":"number","unserializableValue":"NaN","description":"NaN"},
          {"type":"bigint","unserializableValue":"5n"}]})json",
       ConsoleSource::Page, "undefined NaN 5n"},
      {"objects as DevTools describes them", "Runtime.consoleAPICalled",
       R"json({"type":"error","args":[{"type":"string","value":"listener of install-status failed"},
          {"type":"object","subtype":"error","className":"TypeError","description":"TypeError: x is null\n    at f (app://localhost/a.js:1:2)","objectId":"1"},
          {"type":"object","className":"Object","description":"Object","objectId":"2"}]})json",
       ConsoleSource::Page,
       "listener of install-status failed TypeError: x is null\n    at f (app://localhost/a.js:1:2) Object"},
      {"strings kept as they are", "Runtime.consoleAPICalled",
       R"json({"type":"log","args":[{"type":"string","value":"caff\u00e8 \"quoted\""}]})json",
       ConsoleSource::Page, "caff\xc3\xa8 \"quoted\""},
      {"a call without values", "Runtime.consoleAPICalled", R"json({"type":"log","args":[]})json",
       ConsoleSource::Page, ""},
      {"an uncaught exception", "Runtime.exceptionThrown",
       R"json({"timestamp":1,"exceptionDetails":{"exceptionId":1,"text":"Uncaught","lineNumber":9,"columnNumber":3,
          "url":"app://localhost/assets/index.js",
          "exception":{"type":"object","subtype":"error","description":"Error: boom"}}})json",
       ConsoleSource::Other, "uncaught Error: boom (app://localhost/assets/index.js:10)"},
      {"an exception without its object", "Runtime.exceptionThrown",
       R"json({"exceptionDetails":{"text":"Uncaught SyntaxError","lineNumber":0,"columnNumber":0}})json",
       ConsoleSource::Other, "uncaught Uncaught SyntaxError"},
      {"a load the policy refused", "Log.entryAdded",
       R"json({"entry":{"source":"security","level":"error","text":"Refused to connect to 'https://example.com/'","timestamp":1}})json",
       ConsoleSource::Other, "Refused to connect to 'https://example.com/'"},
      {"a failed load with its address", "Log.entryAdded",
       R"json({"entry":{"source":"network","level":"error","text":"Failed to load resource","url":"app://localhost/x.png"}})json",
       ConsoleSource::Other, "Failed to load resource (app://localhost/x.png)"},
  };
  // The rows go through in one test; the trace tells them apart.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto line = console_line_from_devtools(c.event, c.parameters);
    // Stops the test here, because the checks below dereference the line.
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->source, c.source);
    EXPECT_EQ(line->text, c.text);
  }
}

// No line is not the same as an empty one: a log call with an empty args list gives a line with
// empty text above, while a call whose args are absent or are a string gives nothing here. Broken
// JSON has to end the same way, without an exception.
TEST(DevToolsConsole, IgnoresWhatIsNotAConsoleEvent) {
  const std::pair<std::string, std::string> cases[] = {
      {"Runtime.executionContextCreated", R"json({"context":{"id":1}})json"},
      {"Runtime.consoleAPICalled", "not json"},
      {"Runtime.consoleAPICalled", R"json([1,2]json"},
      {"Runtime.consoleAPICalled", R"json({"type":"log"})json"},
      {"Runtime.consoleAPICalled", R"json({"type":"log","args":"text"})json"},
      {"Runtime.exceptionThrown", R"json({"timestamp":1})json"},
      {"Log.entryAdded", R"json({"entry":"text"})json"},
  };
  for (const auto& [event, parameters] : cases) {
    // Several rows share an event name, so the parameters go into the trace too.
    SCOPED_TRACE(event + " " + parameters);
    EXPECT_FALSE(console_line_from_devtools(event, parameters).has_value());
  }
}

}  // namespace
}  // namespace kelo::host::windows
