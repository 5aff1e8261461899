#pragma once

#include <expected>
#include <string>

namespace kelo::host {

// The controller's driver package: whether it is installed, and its
// installer. Errors are texts for the diagnostic output, never for the user.
class DriverOperations {
 public:
  virtual ~DriverOperations() = default;
  virtual std::expected<bool, std::string> check_drivers() = 0;
  virtual std::expected<void, std::string> run_driver_installer() = 0;
};

}  // namespace kelo::host
