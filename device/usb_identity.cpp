/*
 * Looks up a vendor and product id pair by scanning the identity table; both ids must match, and
 * an unlisted pair gives nullopt.
 */
#include "device/usb_identity.h"

namespace kelo::device {

std::optional<UsbIdentity> find_controller_identity(std::uint16_t vendor_id,
                                                    std::uint16_t product_id) noexcept {
  for (const auto& identity : kControllerIdentities) {
    if (identity.vendor_id == vendor_id && identity.product_id == product_id) return identity;
  }
  return std::nullopt;
}

}  // namespace kelo::device
