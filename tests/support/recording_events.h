#pragma once

#include <functional>
#include <string>
#include <vector>

#include "device/clock.h"
#include "device/event_sink.h"

namespace kelo::test {

// Keeps every emitted event with the clock's time at emission.
class RecordingEvents final : public device::EventSink {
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

  void emit(std::string_view event, std::string_view payload_json) noexcept override {
    events.push_back({std::string(event), std::string(payload_json), clock_.now()});
    if (on_emit) on_emit(events.back());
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
  device::Clock& clock_;
};

}  // namespace kelo::test
