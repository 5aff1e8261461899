#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "host/commands/json_args.h"

namespace kelo::host {

// {"id": 7, "cmd": "find_device", "args": {...}}: a command call.
struct BridgeCall {
  std::int64_t id;
  std::string command;
  JsonArgs args;  // {} when the page gave none
};

// A message with a usable id but bad fields: answered with this error.
struct BridgeRejection {
  std::int64_t id;
  std::string error_json;
};

// A message that cannot be answered (no usable id): dropped.
struct BridgeDrop {
  std::string diagnostic;
};

using BridgeMessage = std::variant<BridgeCall, BridgeRejection, BridgeDrop>;

// The largest message the page may post. The seven commands' calls take a
// few hundred bytes; the limit keeps the main thread's work on one message small.
inline constexpr std::size_t kMaxBridgeMessageBytes = 64 * 1024;

// Reads one message the page posted, as JSON text. Text larger than
// kMaxBridgeMessageBytes, or nested deeper than kMaxJsonNesting, is
// dropped before it is parsed.
BridgeMessage parse_bridge_message(std::string_view text);

}  // namespace kelo::host
