/*
 * Builds the script text for replies and events. Values go through js_literal, which checks,
 * parses and re-serialises them, so caller text is not spliced in verbatim.
 */
#include "host/window/page_script.h"

#include <nlohmann/json.hpp>

namespace kelo::host {

namespace {

constexpr int kCompact = -1;
constexpr bool kEnsureAscii = true;

// Ordered, so that objects keep their members in the order the command wrote them.
using Json = nlohmann::ordered_json;

std::string ascii_json(const Json& value) {
  // With replace, invalid UTF-8 becomes U+FFFD; the default handler would throw.
  return value.dump(kCompact, ' ', kEnsureAscii, Json::error_handler_t::replace);
}

}  // namespace

std::optional<std::string> js_literal(std::string_view json) {
  if (!Json::accept(json)) return std::nullopt;
  return ascii_json(Json::parse(json));
}

std::string reply_script(std::int64_t id, bool ok, std::string_view value_json) {
  auto value = js_literal(value_json);
  if (!value) {
    // For example, id 7 with ok true and the text oops becomes reply(7,false,"internal error: the
    // answer is not JSON").
    ok = false;
    value = ascii_json(Json("internal error: the answer is not JSON"));
  }
  return "window.__kelo.reply(" + std::to_string(id) + "," + (ok ? "true" : "false") + "," + *value + ");";
}

std::optional<std::string> event_script(std::string_view name, std::string_view payload_json) {
  auto payload = js_literal(payload_json);
  if (!payload) return std::nullopt;
  return "window.__kelo.event(" + ascii_json(Json(std::string(name))) + "," + *payload + ");";
}

}  // namespace kelo::host
