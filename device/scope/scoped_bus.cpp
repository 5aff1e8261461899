/*
 * Narrows the listings of an inner backend to what a BusScope admits. USB devices are listed by a
 * context and not by the bus, so ScopedUsbBus wraps each context it creates in a ScopedUsbContext,
 * which filters at every listing. Failures of the inner backend are passed on as they are.
 */
#include "device/scope/scoped_bus.h"

#include <algorithm>

namespace kelo::device {

namespace {

class ScopedUsbContext final : public UsbContext {
 public:
  ScopedUsbContext(std::unique_ptr<UsbContext> inner, BusScope scope)
      : inner_(std::move(inner)), scope_(std::move(scope)) {}

  std::expected<std::vector<std::unique_ptr<UsbDevice>>, UsbFailure> devices() override {
    auto all = inner_->devices();
    if (!all) return all;
    // The list owns its devices, so those out of scope are destroyed here.
    std::erase_if(
        *all, [&](const std::unique_ptr<UsbDevice>& device) { return !scope_.admits(device->port_path()); });
    return all;
  }

 private:
  std::unique_ptr<UsbContext> inner_;
  BusScope scope_;
};

}  // namespace

std::expected<std::vector<SerialPortInfo>, SerialFailure> ScopedSerialListing::list_ports() {
  auto ports = inner_.list_ports();
  if (!ports) return ports;
  std::erase_if(*ports, [&](const SerialPortInfo& port) { return !scope_.admits(port.usb_path); });
  return ports;
}

std::expected<std::unique_ptr<SerialPort>, SerialFailure> ScopedSerialListing::open(
    const std::string& name, const SerialSettings& settings) {
  return inner_.open(name, settings);
}

std::expected<std::unique_ptr<UsbContext>, UsbFailure> ScopedUsbBus::create_context() {
  auto context = inner_.create_context();
  if (!context) return std::unexpected(context.error());
  // The context gets its own copy of the scope, so it does not refer back to this bus object.
  return std::make_unique<ScopedUsbContext>(std::move(*context), scope_);
}

}  // namespace kelo::device
