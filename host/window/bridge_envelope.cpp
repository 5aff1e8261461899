/*
 * Sorts one text from the page into a call, a rejection or a drop. Size and nesting are bounded
 * before the parser runs, and the id is settled before the other fields, because a rejection needs
 * an id to be answered under. A problem found before that point drops the message; a later one
 * rejects it.
 */
#include "host/window/bridge_envelope.h"

#include <nlohmann/json.hpp>

#include "host/commands/json_nesting.h"

namespace kelo::host {

namespace {

// Dumped as a JSON string, so quotes in the problem are escaped and error_json is itself valid
// JSON.
BridgeRejection reject(std::int64_t id, std::string_view problem) {
  return BridgeRejection{id, nlohmann::json("invalid command call: " + std::string(problem)).dump()};
}

}  // namespace

BridgeMessage parse_bridge_message(std::string_view text) {
  if (text.size() > kMaxBridgeMessageBytes) {
    return BridgeDrop{"bridge message of " + std::to_string(text.size()) + " bytes, more than " +
                      std::to_string(kMaxBridgeMessageBytes)};
  }
  if (json_nests_deeper_than(text, kMaxJsonNesting)) {
    return BridgeDrop{"bridge message nested deeper than " + std::to_string(kMaxJsonNesting) + " levels"};
  }
  auto parsed = parse_json_args(text);
  if (!parsed) return BridgeDrop{"bridge message is not JSON: " + parsed.error()};
  const nlohmann::json& envelope = parsed->value;
  if (!envelope.is_object()) return BridgeDrop{"bridge message is not a JSON object"};

  const auto id_member = envelope.find("id");
  if (id_member == envelope.end()) return BridgeDrop{"bridge message without an id"};
  if (parsed->is_repeated("/id")) return BridgeDrop{"bridge message with more than one id"};
  if (!id_member->is_number_integer()) return BridgeDrop{"bridge message whose id is not an integer"};
  // The parser stores non-negative integers as unsigned. 9223372036854775808, one above INT64_MAX,
  // would turn negative in the conversion below.
  if (id_member->is_number_unsigned() && id_member->get<std::uint64_t>() > INT64_MAX) {
    return BridgeDrop{"bridge message whose id is out of range"};
  }
  const auto id = id_member->get<std::int64_t>();

  const auto command = envelope.find("cmd");
  if (command == envelope.end() || !command->is_string()) return reject(id, "`cmd` must be a string");
  if (parsed->is_repeated("/cmd")) return reject(id, "`cmd` given more than once");

  // Stays at its default when `args` is absent; an explicit null is present and gets rejected as
  // not an object.
  JsonArgs args;
  if (envelope.contains("args")) {
    if (parsed->is_repeated("/args")) return reject(id, "`args` given more than once");
    args = parsed->member("args");
    if (!args.value.is_object()) return reject(id, "`args` must be an object");
  }
  return BridgeCall{id, command->get<std::string>(), std::move(args)};
}

}  // namespace kelo::host
