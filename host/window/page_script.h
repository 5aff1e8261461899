#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelo::host {

// JSON text written as a JavaScript literal that is safe to splice into a
// script: re-serialised with every non-ASCII character escaped (raw U+2028
// and U+2029 end a line in older JavaScript). Nothing when it is not JSON.
std::optional<std::string> js_literal(std::string_view json);

// window.__kelo.reply(id, ok, value): the answer of call `id`. An answer
// that is not JSON becomes a rejection, so the call still ends.
std::string reply_script(std::int64_t id, bool ok, std::string_view value_json);

// window.__kelo.event(name, payload); nothing when the payload is not JSON.
std::optional<std::string> event_script(std::string_view name, std::string_view payload_json);

}  // namespace kelo::host
