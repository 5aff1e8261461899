#pragma once

#include <asio/any_io_executor.hpp>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "device/device_services.h"
#include "device/device_events.h"
#include "host/drivers/driver_operations.h"

namespace kelo::host {

// Everything the command bodies work with, owned by the host for the life
// of the process.
struct CommandEnvironment {
  device::DeviceServices devices;
  device::DeviceEvents& events;
  DriverOperations& drivers;
  // The user's locale name ("it-IT"), or nothing when the system gives none.
  std::function<std::optional<std::string>()> user_locale;
  // Standard output: the diagnostic lines of the driver commands.
  std::ostream& diagnostics;
  // Where device commands run as detached tasks.
  asio::any_io_executor executor;
};

}  // namespace kelo::host
