#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace kelo::host {

// A parsed JSON value that remembers which object members its text gave
// more than once. A plain parse keeps the last of two equal keys silently;
// argument readers must be able to refuse that.
struct JsonArgs {
  nlohmann::json value = nlohmann::json::object();
  // JSON pointers ("/port/isDfu") of members that appeared more than once.
  std::vector<std::string> repeated_members;

  // The member `key` of an object value, with its own repeated members.
  // A missing member gives a null value.
  JsonArgs member(std::string_view key) const;
  bool is_repeated(std::string_view pointer) const;
};

// Arrays and objects inside one another, at most: the seven commands need
// three levels; deeper text is refused before it is parsed.
inline constexpr std::size_t kMaxJsonNesting = 32;

// Parses JSON text; the error is a description of what is wrong with it.
std::expected<JsonArgs, std::string> parse_json_args(std::string_view text);

}  // namespace kelo::host
