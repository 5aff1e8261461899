#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "host/commands/json_args.h"
#include "host/window/bridge_limits.h"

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

// Reads one message the page posted, as JSON text. Text larger than
// kMaxBridgeMessageBytes, or nested deeper than kMaxJsonNesting, is
// dropped before it is parsed. (On WebKitGTK the web process has refused
// larger text already; the WebView2 runtime passes on whatever it got.)
BridgeMessage parse_bridge_message(std::string_view text);

}  // namespace kelo::host
