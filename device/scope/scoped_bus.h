#pragma once

#include "device/device_services.h"
#include "device/scope/bus_scope.h"
#include "device/serial_port.h"
#include "device/usb_backend.h"

namespace kelo::device {

// The serial ports of one scope: the listing holds only the ports its scope
// admits; opening a port by name is the inner backend's.
class ScopedSerialListing final : public SerialBackend {
 public:
  ScopedSerialListing(SerialBackend& inner, BusScope scope) : inner_(inner), scope_(std::move(scope)) {}

  std::expected<std::vector<SerialPortInfo>, SerialFailure> list_ports() override;
  std::expected<std::unique_ptr<SerialPort>, SerialFailure> open(const std::string& name,
                                                                 const SerialSettings& settings) override;

 private:
  SerialBackend& inner_;
  BusScope scope_;
};

// The USB devices of one scope: a context lists only the devices its scope
// admits.
class ScopedUsbBus final : public UsbBackend {
 public:
  ScopedUsbBus(UsbBackend& inner, BusScope scope) : inner_(inner), scope_(std::move(scope)) {}

  std::expected<std::unique_ptr<UsbContext>, UsbFailure> create_context() override;

 private:
  UsbBackend& inner_;
  BusScope scope_;
};

// Device services that see one controller's place only: the operations of
// the device link run on services() unchanged and cannot reach another
// controller.
class ScopedDeviceServices {
 public:
  ScopedDeviceServices(const DeviceServices& base, const BusScope& serial_scope, const BusScope& usb_scope)
      : serial_(base.serial, serial_scope),
        usb_(base.usb, usb_scope),
        services_{serial_, usb_, base.clock, base.resource_dir, base.journal, base.flashing} {}
  ScopedDeviceServices(const DeviceServices& base, const BusScope& scope)
      : ScopedDeviceServices(base, scope, scope) {}
  ScopedDeviceServices(const ScopedDeviceServices&) = delete;
  ScopedDeviceServices& operator=(const ScopedDeviceServices&) = delete;

  DeviceServices& services() { return services_; }

 private:
  ScopedSerialListing serial_;
  ScopedUsbBus usb_;
  DeviceServices services_;
};

}  // namespace kelo::device
