#pragma once

#include <functional>
#include <string>
#include <vector>

#include "device/clock.h"
#include "device/device_events.h"
#include "host/commands/page_events.h"

namespace kelo::test {

// Keeps every event with the clock's time at emission, named and worded as
// the page receives it.
class RecordingEvents final : public device::DeviceEvents {
 public:
  explicit RecordingEvents(device::Clock& clock) : clock_(clock) {}

  struct Event {
    std::string name;
    std::string payload;
    device::Clock::time_point at;
  };
  std::vector<Event> events;
  // Runs after each event is recorded: lets a test act at that moment.
  std::function<void(const Event&)> on_emit;

  void install_status(device::InstallStatus status) noexcept override {
    record(host::kInstallStatusEvent, host::install_status_payload(status));
  }
  void flash_progress(std::string_view image, const device::FlashProgress& progress) noexcept override {
    record(host::kFlashProgressEvent, host::flash_progress_payload(image, progress));
  }

  // The status names carried by "install-status" events, in order. A
  // payload that is not a JSON string is kept as it is, so it cannot match.
  std::vector<std::string> statuses() const {
    std::vector<std::string> names;
    for (const auto& event : events) {
      if (event.name != "install-status") continue;
      const auto& text = event.payload;
      const bool quoted = text.size() >= 2 && text.front() == '"' && text.back() == '"';
      names.push_back(quoted ? text.substr(1, text.size() - 2) : "<not a string: " + text + ">");
    }
    return names;
  }

 private:
  void record(std::string_view name, std::string payload) {
    events.push_back({std::string(name), std::move(payload), clock_.now()});
    if (on_emit) on_emit(events.back());
  }

  device::Clock& clock_;
};

}  // namespace kelo::test
