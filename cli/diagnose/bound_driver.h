#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "cli/diagnose/diagnosis.h"
#include "host/platform/system_facts.h"

namespace kelo::cli {

// The driver bound to the USB device with these IDs at `usb_path`: the
// node with the same IDs and path or, for a device without a path, the one
// node with its IDs. Unknown when no node, or more than one, fits.
BoundDriver bound_driver_of(std::span<const host::UsbDriverBinding> bindings, std::uint16_t vendor_id,
                            std::uint16_t product_id, const std::optional<std::string>& usb_path);

}  // namespace kelo::cli
