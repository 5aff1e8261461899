/*
 * Searches the system's driver bindings for the single node that fits a USB device, giving up as
 * soon as a second one does.
 */
#include "cli/diagnose/bound_driver.h"

namespace kelo::cli {

BoundDriver bound_driver_of(std::span<const host::UsbDriverBinding> bindings, std::uint16_t vendor_id,
                            std::uint16_t product_id, const std::optional<std::string>& usb_path) {
  const host::UsbDriverBinding* match = nullptr;
  for (const auto& binding : bindings) {
    if (binding.vendor_id != vendor_id || binding.product_id != product_id) continue;
    // Without a path this test is skipped, so the IDs alone must single out the node.
    if (usb_path && binding.usb_path != usb_path) continue;
    if (match != nullptr) return {};  // two alike nodes: which one is this device's cannot be told
    match = &binding;
  }
  if (match == nullptr) return {};
  if (!match->service) return {BoundDriver::State::NoneBound, {}};
  return {BoundDriver::State::Bound, *match->service};
}

}  // namespace kelo::cli
