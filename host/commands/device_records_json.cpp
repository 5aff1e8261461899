#include "host/commands/device_records_json.h"

#include <nlohmann/json.hpp>

namespace kelo::host {

using device::DeviceInfo;
using device::DevicePort;

namespace {

// ordered_json keeps members in insertion order, which the page relies on.
using Json = nlohmann::ordered_json;

Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

Json port_json(const DevicePort& port) {
  Json json = Json::object();
  json["portName"] = port.portName;
  json["isDfu"] = port.isDfu;
  json["usbPath"] = optional_text(port.usbPath);
  return json;
}

Json info_json(const DeviceInfo& info) {
  Json json = Json::object();
  json["deviceModel"] = info.deviceModel;
  json["deviceType"] = device::to_string(info.deviceType);
  json["serial"] = info.serial;
  json["status"] = device::to_string(info.status);
  json["version"] = optional_text(info.version);
  json["updatedAt"] = optional_text(info.updatedAt);
  return json;
}

// Invalid UTF-8 from a device (a serial number, say) is replaced, not fatal.
std::string compact(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

std::string to_json(const DevicePort& port) { return compact(port_json(port)); }

std::string to_json(const DeviceInfo& info) { return compact(info_json(info)); }

std::string to_json(const DeviceInfo& info, const DevicePort& port) {
  return compact(Json::array({info_json(info), port_json(port)}));
}

std::string to_json(const std::vector<std::pair<DeviceInfo, DevicePort>>& controllers) {
  Json list = Json::array();
  for (const auto& [info, port] : controllers)
    list.push_back(Json::array({info_json(info), port_json(port)}));
  return compact(list);
}

}  // namespace kelo::host
