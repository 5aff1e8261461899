#pragma once

#include "device/event_sink.h"
#include "host/log/run_log.h"

namespace kelo::host {

// Passes every event on to the page and writes each status report
// ("install-status") to the run log. Write progress is not logged: the
// written image's summary says what support needs.
class LoggedEventSink final : public device::EventSink {
 public:
  LoggedEventSink(device::EventSink& next, RunLog& log) : next_(next), log_(log) {}
  void emit(std::string_view event, std::string_view payload_json) noexcept override;

 private:
  device::EventSink& next_;
  RunLog& log_;
};

}  // namespace kelo::host
