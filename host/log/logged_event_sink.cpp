/*
 * Logs a status report before forwarding it, and swallows an exception from building the log text,
 * so that the next sink gets the event either way.
 */
#include "host/log/logged_event_sink.h"

#include <string>

#include "host/commands/page_events.h"

namespace kelo::host {

void LoggedEventSink::install_status(device::InstallStatus status) noexcept {
  try {
    log_.line("event", std::string(kInstallStatusEvent) + " " + install_status_payload(status));
  } catch (...) {
  }
  next_.install_status(status);
}

void LoggedEventSink::flash_progress(std::string_view image, const device::FlashProgress& progress) noexcept {
  next_.flash_progress(image, progress);
}

}  // namespace kelo::host
