#pragma once

#include <expected>
#include <string>
#include <vector>

#include "host/platform/system_facts.h"

namespace kelo::host {

// The present USB device nodes with a controller's identity (their own
// nodes, not the interfaces of a composite device) and the service bound
// to each, read off the device tree with SetupAPI. Windows only.
std::expected<std::vector<UsbDriverBinding>, std::string> present_controller_driver_bindings();

}  // namespace kelo::host
