/*
 * Picks controllers out of a serial listing by their USB vendor and product IDs. Each search takes
 * a new listing, so its answer holds for that moment only, and callers such as await_restart()
 * repeat it to follow a controller through a restart. A failed listing and one without a match
 * give the same empty answer.
 */
#include "device/serial/discovery.h"

#include "device/usb_identity.h"

namespace kelo::device {

namespace {

// Filled from the listing alone, without opening the port: the status follows from the mode that
// the IDs reveal. A missing serial number becomes "-", while an empty one stays empty.
DeviceInfo describe(const SerialPortInfo& port, const UsbIdentity& identity) {
  DeviceInfo info;
  info.deviceModel = "Kelo";
  info.deviceType = identity.type;
  info.serial = port.serial_number.value_or("-");
  info.status = identity.boot_mode ? DeviceStatus::Unknown : DeviceStatus::NotConfigured;
  return info;
}

std::optional<std::pair<DeviceInfo, DevicePort>> controller_of(const SerialPortInfo& port) {
  auto identity = controller_identity_of(port);
  if (!identity) return std::nullopt;
  return std::pair{describe(port, *identity), DevicePort{port.name, identity->boot_mode, port.usb_path}};
}

}  // namespace

std::optional<UsbIdentity> controller_identity_of(const SerialPortInfo& port) {
  // The IDs count only when the port is marked as USB.
  if (!port.usb) return std::nullopt;
  return find_controller_identity(port.vendor_id, port.product_id);
}

std::optional<std::pair<DeviceInfo, DevicePort>> locate_device(SerialBackend& serial) {
  auto ports = serial.list_ports();
  if (!ports) return std::nullopt;
  for (const auto& port : *ports) {
    if (auto controller = controller_of(port)) return controller;
  }
  return std::nullopt;
}

std::vector<std::pair<DeviceInfo, DevicePort>> list_controllers(SerialBackend& serial) {
  std::vector<std::pair<DeviceInfo, DevicePort>> controllers;
  auto ports = serial.list_ports();
  if (!ports) return controllers;
  for (const auto& port : *ports) {
    if (auto controller = controller_of(port)) controllers.push_back(std::move(*controller));
  }
  return controllers;
}

std::optional<std::pair<DeviceInfo, DevicePort>> find_controller_port(SerialBackend& serial,
                                                                      const std::string& port_name) {
  auto ports = serial.list_ports();
  if (!ports) return std::nullopt;
  for (const auto& port : *ports) {
    // The first port of that name decides: if it is not a controller's, the search ends with
    // nothing. enter_boot_mode() relies on this before it touches a port.
    if (port.name == port_name) return controller_of(port);
  }
  return std::nullopt;
}

std::optional<DevicePort> locate_boot_port(SerialBackend& serial) {
  auto ports = serial.list_ports();
  if (!ports) return std::nullopt;
  for (const auto& port : *ports) {
    if (port.usb && port.vendor_id == kBootLoaderVendorId && port.product_id == kBootLoaderProductId) {
      return DevicePort{port.name, true, port.usb_path};
    }
  }
  return std::nullopt;
}

}  // namespace kelo::device
