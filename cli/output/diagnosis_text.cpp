#include "cli/output/diagnosis_text.h"

#include <cstdio>

#include "cli/output/text_columns.h"
#include "device/printable_text.h"

namespace kelo::cli {

namespace {

// The mode a controller identity stands for: "normal mode (Lumo)", "boot loader".
std::string diagnosed_mode_text(const device::UsbIdentity& identity) {
  if (identity.boot_mode) return "boot loader";
  return "normal mode (" + std::string(device::to_string(identity.type)) + ")";
}

std::string bound_driver_text(const BoundDriver& driver) {
  switch (driver.state) {
    case BoundDriver::State::Bound:
      return device::printable_text(driver.service);
    case BoundDriver::State::NoneBound:
      return "none";
    case BoundDriver::State::Unknown:
      break;
  }
  return "?";
}

// Device-supplied texts (or "-"), shown without the control characters they may carry.
std::string device_text_or_dash(const std::optional<std::string>& text) {
  return text ? device::printable_text(*text) : std::string("-");
}

void add_diagnosis_table(std::vector<std::string>& lines, const std::vector<std::string>& table) {
  for (const auto& line : table) lines.push_back("  " + line);
}

void add_serial_ports(std::vector<std::string>& lines, const Diagnosis& diagnosis) {
  if (!diagnosis.serial_ports) {
    lines.push_back("Serial ports: cannot be listed: " + diagnosis.serial_ports.error());
    return;
  }
  if (diagnosis.serial_ports->empty()) {
    lines.push_back("Serial ports: none");
    return;
  }
  lines.push_back("Serial ports:");
  std::vector<std::vector<std::string>> rows{{"PORT", "VID", "PID", "SERIAL", "USB PATH", "CONTROLLER"}};
  for (const auto& [port, controller] : *diagnosis.serial_ports) {
    rows.push_back({device::printable_text(port.name), port.usb ? usb_id_text(port.vendor_id) : "-",
                    port.usb ? usb_id_text(port.product_id) : "-", device_text_or_dash(port.serial_number),
                    device_text_or_dash(port.usb_path),
                    controller ? diagnosed_mode_text(*controller) : "no"});
  }
  add_diagnosis_table(lines, aligned_columns(rows));
}

void add_usb_devices(std::vector<std::string>& lines, const Diagnosis& diagnosis) {
  if (!diagnosis.usb_devices) {
    lines.push_back("USB devices: cannot be listed: " + diagnosis.usb_devices.error());
    return;
  }
  const auto& devices = *diagnosis.usb_devices;
  if (devices.controllers.empty()) {
    lines.push_back("USB devices: none with a controller's identity");
  } else {
    lines.push_back("USB devices with a controller's identity:");
    std::vector<std::vector<std::string>> rows{{"USB PATH", "VID", "PID", "MODE"}};
    if (diagnosis.reads_bound_drivers) rows.front().push_back("DRIVER");
    for (const auto& device : devices.controllers) {
      rows.push_back({device_text_or_dash(device.usb_path), usb_id_text(device.identity.vendor_id),
                      usb_id_text(device.identity.product_id), diagnosed_mode_text(device.identity)});
      if (device.driver) rows.back().push_back(bound_driver_text(*device.driver));
    }
    add_diagnosis_table(lines, aligned_columns(rows));
  }
  if (devices.unreadable > 0) {
    lines.push_back("  (and " + std::to_string(devices.unreadable) +
                    (devices.unreadable == 1 ? " device" : " devices") +
                    " whose descriptor could not be read)");
  }
  if (diagnosis.bound_drivers_error) {
    lines.push_back("Bound drivers: cannot be read: " + *diagnosis.bound_drivers_error);
  }
}

void add_driver_check(std::vector<std::string>& lines, const DriverCheckAnswer& check) {
  if (!check.installed) {
    lines.push_back("Driver check: cannot be run: " + check.installed.error());
  } else if (*check.installed) {
    lines.push_back("Driver check: installed");
  } else {
    lines.push_back("Driver check: missing");
    // The hint may run over several lines (the udev rule's own).
    const std::string hint = check.hint.value_or("");
    std::string_view rest = hint;
    while (!rest.empty()) {
      const auto end = rest.find('\n');
      lines.push_back("  " + std::string(rest.substr(0, end)));
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
  }
}

void add_page_runtime(std::vector<std::string>& lines, const Diagnosis& diagnosis) {
  if (!diagnosis.page_runs_in_web_view2) {
    lines.push_back("WebView2 Runtime: not used here: the window's page runs in WebKitGTK");
  } else if (!diagnosis.web_view2_runtime) {
    lines.push_back("WebView2 Runtime: cannot be read: " + diagnosis.web_view2_runtime.error());
  } else if (!*diagnosis.web_view2_runtime) {
    lines.push_back(
        "WebView2 Runtime: not installed (the window needs it: "
        "https://developer.microsoft.com/microsoft-edge/webview2/)");
  } else {
    lines.push_back("WebView2 Runtime: " + device::printable_text(**diagnosis.web_view2_runtime));
  }
}

}  // namespace

std::string usb_id_text(std::uint16_t id) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(id));
  return text;
}

std::vector<std::string> diagnosis_lines(const Diagnosis& diagnosis) {
  std::vector<std::string> lines{"System: " + diagnosis.operating_system};
  add_serial_ports(lines, diagnosis);
  add_usb_devices(lines, diagnosis);
  add_driver_check(lines, diagnosis.driver_check);
  add_page_runtime(lines, diagnosis);
  if (diagnosis.log_folder) {
    const auto folder = diagnosis.log_folder->u8string();
    lines.push_back("Run logs: " + std::string(folder.begin(), folder.end()));
  } else {
    lines.push_back("Run logs: none (the system names no folder for them)");
  }
  return lines;
}

}  // namespace kelo::cli
