#include "cli/road/road_events.h"

#include <nlohmann/json.hpp>

#include "device/flash_progress.h"
#include "device/flash_progress_events.h"

namespace kelo::cli {

using device::InstallStatus;

std::optional<InstallStatus> install_status_from_json(std::string_view payload_json) {
  if (payload_json.size() < 2 || payload_json.front() != '"' || payload_json.back() != '"')
    return std::nullopt;
  const auto name = payload_json.substr(1, payload_json.size() - 2);
  for (int value = 0; value <= static_cast<int>(InstallStatus::InitComplete); ++value) {
    const auto status = static_cast<InstallStatus>(value);
    if (device::to_string(status) == name) return status;
  }
  return std::nullopt;
}

void RoadEvents::emit(std::string_view event, std::string_view payload_json) noexcept {
  try {
    if (event == device::kFlashProgressEvent) {
      tell_read_back(payload_json);
      return;
    }
    if (event != device::kInstallStatusEvent) return;
    const auto status = install_status_from_json(payload_json);
    if (!status) return;
    if (!memory_ready_) {
      reporter_.status_report(who_, *status);
      if (*status == InstallStatus::MemoryInitSuccess) {
        memory_ready_ = true;
      } else if (*status == InstallStatus::Error || *status == InstallStatus::MemoryInitError ||
                 *status == InstallStatus::FirmwareInstallError) {
        stop_.stop("the setup image reported " + std::string(device::to_string(*status)));
      }
      return;
    }
    switch (*status) {
      case InstallStatus::FirmwareInstallStart:
        program_image_ = true;
        if (program_image_started_) program_image_started_();
        break;
      case InstallStatus::FirmwareInstallError:
        controller_lost_ = true;
        break;
      default:
        break;
    }
  } catch (...) {
    // An event that cannot be shown changes nothing for the reset.
  }
}

// A written image that could not be read back is said so, with the reason.
void RoadEvents::tell_read_back(std::string_view payload_json) {
  const auto payload = nlohmann::json::parse(payload_json, nullptr, false);
  if (!payload.is_object() || payload.value("phase", "") != "finish") return;
  const auto read_back = device::read_back_named(payload.value("readBack", ""));
  if (!read_back || *read_back == device::ReadBack::Verified) return;
  reporter_.note(who_, payload.value("image", "") + " image " + std::string(device::describe(*read_back)));
}

}  // namespace kelo::cli
