/*
 * Finds a controller by listing the serial ports afresh on each call and comparing USB IDs; no
 * port is opened. The first match in the backend's order wins, so further controllers go
 * unnoticed.
 */
#include "device/serial/discovery.h"

#include "device/usb_identity.h"

namespace kelo::device {

namespace {

// Works from the listing alone, so the status reflects the mode and not an answer from the
// controller. A port without a serial number gets "-".
DeviceInfo describe(const SerialPortInfo& port, const UsbIdentity& identity) {
  DeviceInfo info;
  info.deviceModel = "Kelo";
  info.deviceType = identity.type;
  info.serial = port.serial_number.value_or("-");
  info.status = identity.boot_mode ? DeviceStatus::Unknown : DeviceStatus::NotConfigured;
  return info;
}

}  // namespace

std::optional<std::pair<DeviceInfo, DevicePort>> locate_device(SerialBackend& serial) {
  auto ports = serial.list_ports();
  if (!ports) return std::nullopt;
  for (const auto& port : *ports) {
    // The IDs are looked at only for ports marked as USB.
    if (!port.usb) continue;
    if (auto identity = find_controller_identity(port.vendor_id, port.product_id)) {
      return std::pair{describe(port, *identity), DevicePort{port.name, identity->boot_mode}};
    }
  }
  return std::nullopt;
}

std::optional<DevicePort> locate_boot_port(SerialBackend& serial) {
  auto ports = serial.list_ports();
  if (!ports) return std::nullopt;
  for (const auto& port : *ports) {
    if (port.usb && port.vendor_id == kBootLoaderVendorId && port.product_id == kBootLoaderProductId) {
      return DevicePort{port.name, true};
    }
  }
  return std::nullopt;
}

}  // namespace kelo::device
