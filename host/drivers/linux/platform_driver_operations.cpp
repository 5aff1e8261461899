/*
 * Builds the udev-backed driver operations from the running system's setup and gives the caller
 * ownership.
 */
#include "host/drivers/platform_driver_operations.h"

#include "host/drivers/linux/udev_driver_operations.h"

namespace kelo::host {

std::unique_ptr<DriverOperations> make_platform_driver_operations() {
  return std::make_unique<UdevDriverOperations>(system_udev_driver_setup());
}

}  // namespace kelo::host
