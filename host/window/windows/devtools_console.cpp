#include "host/window/windows/devtools_console.h"

#include <nlohmann/json.hpp>

namespace kelo::host::windows {

namespace {

using nlohmann::json;

std::string string_member(const json& object, const char* name) {
  const auto found = object.find(name);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A Runtime.RemoteObject as the page's console would print it.
std::string remote_object_text(const json& object) {
  if (!object.is_object()) return object.dump();
  const std::string type = string_member(object, "type");
  if (type == "string" && object.contains("value") && object["value"].is_string())
    return object["value"].get<std::string>();
  if (type == "undefined") return "undefined";
  if (object.contains("unserializableValue")) return string_member(object, "unserializableValue");
  if (object.contains("value")) return object["value"].dump();
  if (string_member(object, "subtype") == "null") return "null";
  const std::string description = string_member(object, "description");
  return description.empty() ? type : description;
}

std::optional<ConsoleLine> console_call(const json& parameters) {
  const auto args = parameters.find("args");
  if (args == parameters.end() || !args->is_array()) return std::nullopt;
  std::string text;
  for (const json& value : *args) {
    if (!text.empty()) text += ' ';
    text += remote_object_text(value);
  }
  return ConsoleLine{ConsoleSource::Page, std::move(text)};
}

std::string location(const json& details) {
  const std::string url = string_member(details, "url");
  if (url.empty()) return {};
  std::string where = " (";
  where += url;
  // DevTools counts lines from 0, people from 1.
  if (const auto line = details.find("lineNumber"); line != details.end() && line->is_number_integer())
    where.append(":").append(std::to_string(line->get<long long>() + 1));
  return where.append(")");
}

std::optional<ConsoleLine> exception(const json& parameters) {
  const auto details = parameters.find("exceptionDetails");
  if (details == parameters.end() || !details->is_object()) return std::nullopt;
  std::string what;
  if (const auto thrown = details->find("exception"); thrown != details->end() && thrown->is_object())
    what = remote_object_text(*thrown);
  if (what.empty()) what = string_member(*details, "text");
  std::string text = "uncaught ";
  text.append(what).append(location(*details));
  return ConsoleLine{ConsoleSource::Other, std::move(text)};
}

std::optional<ConsoleLine> log_entry(const json& parameters) {
  const auto entry = parameters.find("entry");
  if (entry == parameters.end() || !entry->is_object()) return std::nullopt;
  std::string text = string_member(*entry, "text");
  text.append(location(*entry));
  return ConsoleLine{ConsoleSource::Other, std::move(text)};
}

}  // namespace

std::optional<ConsoleLine> console_line_from_devtools(std::string_view event,
                                                      std::string_view parameters_json) {
  const json parameters = json::parse(parameters_json, nullptr, false);
  if (parameters.is_discarded() || !parameters.is_object()) return std::nullopt;
  if (event == kConsoleApiCalled) return console_call(parameters);
  if (event == kExceptionThrown) return exception(parameters);
  if (event == kLogEntryAdded) return log_entry(parameters);
  return std::nullopt;
}

}  // namespace kelo::host::windows
