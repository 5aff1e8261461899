#include "host/commands/page_events.h"

#include <nlohmann/json.hpp>

namespace kelo::host {

std::string install_status_payload(device::InstallStatus status) {
  return nlohmann::json(std::string(device::to_string(status))).dump();
}

std::string flash_progress_payload(std::string_view image, const device::FlashProgress& progress) {
  nlohmann::ordered_json payload = {{"image", std::string(image)},
                                    {"phase", std::string(device::to_string(progress.phase))},
                                    {"done", progress.done},
                                    {"total", progress.total}};
  if (progress.read_back) payload["readBack"] = std::string(device::to_string(*progress.read_back));
  return payload.dump();
}

}  // namespace kelo::host
