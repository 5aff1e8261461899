#pragma once

#include <functional>
#include <optional>
#include <string>

#include "cli/output/reporter.h"
#include "cli/road/stop_switch.h"
#include "device/event_sink.h"

namespace kelo::cli {

// The "install-status" events of install_program, as the reset follows
// them. Until MemoryInitSuccess they are the setup image's reports; an
// error report that the wizard answers with "Try again" (Error,
// MemoryInitError, FirmwareInstallError) stops the reset at once instead of
// waiting out the silence. After it, FirmwareInstallStart opens the program
// image and FirmwareInstallError says the controller did not come back.
class RoadEvents final : public device::EventSink {
 public:
  RoadEvents(Reporter& reporter, std::string who, StopSwitch& stop,
             std::function<void()> program_image_started)
      : reporter_(reporter),
        who_(std::move(who)),
        stop_(stop),
        program_image_started_(std::move(program_image_started)) {}

  void emit(std::string_view event, std::string_view payload_json) noexcept override;

  bool memory_ready() const { return memory_ready_; }
  bool program_image_started() const { return program_image_; }
  bool controller_lost() const { return controller_lost_; }

 private:
  void tell_read_back(std::string_view payload_json);

  Reporter& reporter_;
  std::string who_;
  StopSwitch& stop_;
  std::function<void()> program_image_started_;
  bool memory_ready_ = false;
  bool program_image_ = false;
  bool controller_lost_ = false;
};

// "\"MemoryInitStart\"" to MemoryInitStart; nothing for anything else.
std::optional<device::InstallStatus> install_status_from_json(std::string_view payload_json);

}  // namespace kelo::cli
