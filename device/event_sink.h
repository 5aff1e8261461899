#pragma once

#include <string_view>

#include "device/install_status.h"

namespace kelo::device {

// Where a device operation sends its events (the application handle).
// Emission is fire and forget: a failure is the sink's own business.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view event, std::string_view payload_json) noexcept = 0;
};

// Sends one "install-status" event carrying the status's name.
void emit_install_status(EventSink& sink, InstallStatus status) noexcept;

}  // namespace kelo::device
