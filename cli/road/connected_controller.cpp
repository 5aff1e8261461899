/*
 * Narrows a serial port listing to the USB ports whose vendor and product ids belong to a known
 * controller, and takes from that identity the type and boot mode.
 */
#include "cli/road/connected_controller.h"

#include "device/usb_identity.h"

namespace kelo::cli {

std::vector<ConnectedController> connected_controllers(const std::vector<device::SerialPortInfo>& ports) {
  std::vector<ConnectedController> controllers;
  for (const auto& port : ports) {
    if (!port.usb) continue;
    const auto identity = device::find_controller_identity(port.vendor_id, port.product_id);
    if (!identity) continue;
    controllers.push_back(
        {port.name, port.serial_number.value_or("-"), identity->boot_mode, identity->type, port.usb_path});
  }
  return controllers;
}

}  // namespace kelo::cli
