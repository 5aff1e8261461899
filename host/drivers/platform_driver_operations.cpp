/*
 * Chooses the Windows or the udev implementation at compile time, so callers handle just the
 * DriverOperations interface and own the object returned.
 */
#include "platform_driver_operations.h"

#ifdef _WIN32
#include "windows_driver_operations.h"
#else
#include "udev_driver_operations.h"
#endif

namespace kelo::host {

std::unique_ptr<DriverOperations> make_platform_driver_operations() {
#ifdef _WIN32
  return std::make_unique<WindowsDriverOperations>(system_windows_driver_setup());
#else
  return std::make_unique<UdevDriverOperations>(system_udev_driver_setup());
#endif
}

}  // namespace kelo::host
