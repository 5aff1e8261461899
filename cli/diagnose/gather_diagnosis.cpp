/*
 * Collects each section of the diagnosis through its own helper, and a helper that fails stores
 * its cause in its section so the others still get read. Bound drivers come last because they are
 * matched to the USB controllers already found.
 */
#include "cli/diagnose/gather_diagnosis.h"

#include "cli/diagnose/bound_driver.h"
#include "cli/drivers/driver_hint.h"
#include "device/diagnostic_text.h"
#include "device/serial/discovery.h"

namespace kelo::cli {

namespace {

std::expected<std::vector<DiagnosedPort>, std::string> diagnosed_ports(device::SerialBackend& serial) {
  const auto ports = serial.list_ports();
  if (!ports) return std::unexpected(std::string(device::describe(ports.error())));
  std::vector<DiagnosedPort> diagnosed;
  for (const auto& port : *ports) diagnosed.push_back({port, device::controller_identity_of(port)});
  return diagnosed;
}

// The devices with a controller's identity, from their descriptors alone.
std::expected<DiagnosedUsbDevices, std::string> diagnosed_usb_devices(device::UsbBackend& usb) {
  // Declared before the devices it lists, so it is destroyed after them.
  auto context = usb.create_context();
  if (!context) return std::unexpected(std::string(device::describe(context.error())));
  auto devices = (*context)->devices();
  if (!devices) return std::unexpected(std::string(device::describe(devices.error())));
  DiagnosedUsbDevices diagnosed;
  for (auto& device : *devices) {
    const auto descriptor = device->descriptor();
    if (!descriptor) {
      // One unreadable device is counted, not treated as a failure of the whole section.
      ++diagnosed.unreadable;
      continue;
    }
    const auto identity = device::find_controller_identity(descriptor->vendor_id, descriptor->product_id);
    if (!identity) continue;
    diagnosed.controllers.push_back({device->port_path(), *identity, std::nullopt});
  }
  return diagnosed;
}

// Needs `usb_devices` filled in. If the bindings cannot be read, each controller still gets a
// BoundDriver in its default state, Unknown; an empty `driver` is left for systems that do not
// report bound drivers.
void add_bound_drivers(Diagnosis& diagnosis, host::SystemFacts& system) {
  diagnosis.reads_bound_drivers = system.reads_bound_drivers();
  if (!diagnosis.reads_bound_drivers || !diagnosis.usb_devices) return;
  const auto bindings = system.bound_drivers();
  if (!bindings) diagnosis.bound_drivers_error = bindings.error();
  for (auto& device : diagnosis.usb_devices->controllers) {
    device.driver = bindings ? bound_driver_of(*bindings, device.identity.vendor_id,
                                               device.identity.product_id, device.usb_path)
                             : BoundDriver{};
  }
}

DriverCheckAnswer driver_check_answer(host::DriverOperations& drivers) {
  DriverCheckAnswer answer{drivers.check_drivers(), std::nullopt};
  // The first test asks whether the check gave an answer, the second what it was: a failed check
  // gets no hint.
  if (answer.installed && !*answer.installed) answer.hint = driver_installation_hint();
  return answer;
}

}  // namespace

Diagnosis gather_diagnosis(DiagnosisSources& sources) {
  // The `std::nullopt` for `web_view2_runtime` is a value, not an error, and stays when the page
  // does not run in WebView2.
  Diagnosis diagnosis{
      .operating_system = sources.system.operating_system(),
      .serial_ports = diagnosed_ports(sources.serial),
      .usb_devices = diagnosed_usb_devices(sources.usb),
      .reads_bound_drivers = false,
      .bound_drivers_error = std::nullopt,
      .driver_check = driver_check_answer(sources.drivers),
      .page_runs_in_web_view2 = sources.system.page_runs_in_web_view2(),
      .web_view2_runtime = std::nullopt,
      .log_folder = sources.system.run_log_folder(),
  };
  add_bound_drivers(diagnosis, sources.system);
  if (diagnosis.page_runs_in_web_view2)
    diagnosis.web_view2_runtime = sources.system.web_view2_runtime_version();
  return diagnosis;
}

}  // namespace kelo::cli
