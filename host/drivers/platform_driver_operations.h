#pragma once

#include <memory>

#include "host/drivers/driver_operations.h"

namespace kelo::host {

// The driver operations of the platform the program runs on.
std::unique_ptr<DriverOperations> make_platform_driver_operations();

}  // namespace kelo::host
