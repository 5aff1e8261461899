#include "cli/output/diagnosis_json.h"

#include <nlohmann/json.hpp>

#include "cli/output/diagnosis_text.h"

namespace kelo::cli {

namespace {

using nlohmann::ordered_json;

ordered_json optional_text_json(const std::optional<std::string>& text) {
  return text ? ordered_json(*text) : ordered_json(nullptr);
}

ordered_json mode_json(const device::UsbIdentity& identity) { return identity.boot_mode ? "boot" : "normal"; }

ordered_json serial_port_json(const DiagnosedPort& diagnosed) {
  const auto& port = diagnosed.port;
  ordered_json object;
  object["port"] = port.name;
  object["vid"] = port.usb ? ordered_json(usb_id_text(port.vendor_id)) : ordered_json(nullptr);
  object["pid"] = port.usb ? ordered_json(usb_id_text(port.product_id)) : ordered_json(nullptr);
  object["serial"] = optional_text_json(port.serial_number);
  object["usbPath"] = optional_text_json(port.usb_path);
  if (diagnosed.controller) {
    object["controller"] = {{"mode", mode_json(*diagnosed.controller)},
                            {"type", device::to_string(diagnosed.controller->type)}};
  } else {
    object["controller"] = nullptr;
  }
  return object;
}

ordered_json bound_driver_json(const BoundDriver& driver) {
  switch (driver.state) {
    case BoundDriver::State::Bound:
      return driver.service;
    case BoundDriver::State::NoneBound:
      return "none";
    case BoundDriver::State::Unknown:
      break;
  }
  return nullptr;
}

ordered_json usb_device_json(const DiagnosedUsbDevice& device) {
  ordered_json object;
  object["usbPath"] = optional_text_json(device.usb_path);
  object["vid"] = usb_id_text(device.identity.vendor_id);
  object["pid"] = usb_id_text(device.identity.product_id);
  object["mode"] = mode_json(device.identity);
  object["type"] = device::to_string(device.identity.type);
  if (device.driver) object["driver"] = bound_driver_json(*device.driver);
  return object;
}

ordered_json web_view2_json(const Diagnosis& diagnosis) {
  if (!diagnosis.page_runs_in_web_view2 || !diagnosis.web_view2_runtime) return nullptr;
  const auto& version = *diagnosis.web_view2_runtime;
  return {{"installed", version.has_value()}, {"version", optional_text_json(version)}};
}

}  // namespace

std::string diagnosis_json(const Diagnosis& diagnosis) {
  ordered_json errors = ordered_json::object();
  ordered_json object;
  object["system"] = diagnosis.operating_system;

  if (diagnosis.serial_ports) {
    object["serialPorts"] = ordered_json::array();
    for (const auto& port : *diagnosis.serial_ports) object["serialPorts"].push_back(serial_port_json(port));
  } else {
    object["serialPorts"] = nullptr;
    errors["serialPorts"] = diagnosis.serial_ports.error();
  }

  if (diagnosis.usb_devices) {
    object["usbDevices"] = ordered_json::array();
    for (const auto& device : diagnosis.usb_devices->controllers)
      object["usbDevices"].push_back(usb_device_json(device));
    object["unreadableUsbDevices"] = diagnosis.usb_devices->unreadable;
  } else {
    object["usbDevices"] = nullptr;
    object["unreadableUsbDevices"] = nullptr;
    errors["usbDevices"] = diagnosis.usb_devices.error();
  }
  if (diagnosis.bound_drivers_error) errors["boundDrivers"] = *diagnosis.bound_drivers_error;

  const auto& check = diagnosis.driver_check;
  object["driverCheck"] = {
      {"installed", check.installed ? ordered_json(*check.installed) : ordered_json(nullptr)},
      {"hint", optional_text_json(check.hint)}};
  if (!check.installed) errors["driverCheck"] = check.installed.error();

  object["pageEngine"] = diagnosis.page_runs_in_web_view2 ? "WebView2" : "WebKitGTK";
  object["webView2Runtime"] = web_view2_json(diagnosis);
  if (diagnosis.page_runs_in_web_view2 && !diagnosis.web_view2_runtime)
    errors["webView2Runtime"] = diagnosis.web_view2_runtime.error();

  if (diagnosis.log_folder) {
    const auto folder = diagnosis.log_folder->u8string();
    object["logFolder"] = std::string(folder.begin(), folder.end());
  } else {
    object["logFolder"] = nullptr;
  }
  object["errors"] = errors;
  // Device-supplied texts need not be UTF-8: what is not becomes U+FFFD
  // rather than ending the report.
  return object.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace kelo::cli
