#include "page_script.h"

#include <nlohmann/json.hpp>

namespace kelo::host {

namespace {

constexpr int kCompact = -1;
constexpr bool kEnsureAscii = true;

std::string ascii_json(const nlohmann::json& value) {
  return value.dump(kCompact, ' ', kEnsureAscii, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::optional<std::string> js_literal(std::string_view json) {
  if (!nlohmann::json::accept(json)) return std::nullopt;
  return ascii_json(nlohmann::json::parse(json));
}

std::string reply_script(std::int64_t id, bool ok, std::string_view value_json) {
  auto value = js_literal(value_json);
  if (!value) {
    ok = false;
    value = ascii_json("internal error: the answer is not JSON");
  }
  return "window.__kelo.reply(" + std::to_string(id) + "," + (ok ? "true" : "false") + "," + *value + ");";
}

std::optional<std::string> event_script(std::string_view name, std::string_view payload_json) {
  auto payload = js_literal(payload_json);
  if (!payload) return std::nullopt;
  return "window.__kelo.event(" + ascii_json(std::string(name)) + "," + *payload + ");";
}

}  // namespace kelo::host
