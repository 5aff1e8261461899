#include "device/event_sink.h"

#include <string>

namespace kelo::device {

void emit_install_status(EventSink& sink, InstallStatus status) noexcept {
  try {
    std::string payload = "\"" + std::string(to_string(status)) + "\"";
    sink.emit(kInstallStatusEvent, payload);
  } catch (...) {
    // Fire and forget: a failed emission changes nothing for the caller.
  }
}

}  // namespace kelo::device
