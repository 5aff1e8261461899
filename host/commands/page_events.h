#pragma once

#include <string>
#include <string_view>

#include "device/flash_progress.h"
#include "device/install_status.h"

namespace kelo::host {

// The names and payloads the page receives for the device link's events.
inline constexpr std::string_view kInstallStatusEvent = "install-status";
inline constexpr std::string_view kFlashProgressEvent = "flash-progress";

// "\"MemoryInitSuccess\"": the status's name as a JSON string.
std::string install_status_payload(device::InstallStatus status);
// {"image":"setup","phase":"write","done":N,"total":M}, with
// "readBack":"verified" (or why not) on the finish.
std::string flash_progress_payload(std::string_view image, const device::FlashProgress& progress);

}  // namespace kelo::host
