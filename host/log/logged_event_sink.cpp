/*
 * Logs a status report before forwarding it, and swallows exceptions from building the line so
 * that the event still reaches next_.
 */
#include "host/log/logged_event_sink.h"

#include <string>

#include "device/install_status.h"

namespace kelo::host {

void LoggedEventSink::emit(std::string_view event, std::string_view payload_json) noexcept {
  if (event == device::kInstallStatusEvent) {
    try {
      log_.line("event", std::string(event) + " " + std::string(payload_json));
    } catch (...) {
    }
  }
  next_.emit(event, payload_json);
}

}  // namespace kelo::host
