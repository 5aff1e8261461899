// Any text the page could post: no crash and no exception; a command call
// written back as {"id","cmd","args"} reads as the same call; a rejection
// carries a JSON string; a message without a usable id is dropped.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>
#include <variant>

#include "host/window/bridge_envelope.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto message = kelo::host::parse_bridge_message(text);

  if (const auto* call = std::get_if<kelo::host::BridgeCall>(&message)) {
    if (!call->args.value.is_object()) std::abort();
    const nlohmann::json again{{"id", call->id}, {"cmd", call->command}, {"args", call->args.value}};
    const auto reread = kelo::host::parse_bridge_message(again.dump());
    const auto* same = std::get_if<kelo::host::BridgeCall>(&reread);
    if (same == nullptr || same->id != call->id || same->command != call->command ||
        same->args.value != call->args.value) {
      std::abort();
    }
  } else if (const auto* rejection = std::get_if<kelo::host::BridgeRejection>(&message)) {
    const auto error = nlohmann::json::parse(rejection->error_json, nullptr, false);
    if (!error.is_string()) std::abort();
  } else if (std::get<kelo::host::BridgeDrop>(message).diagnostic.empty()) {
    std::abort();
  }
  return 0;
}
