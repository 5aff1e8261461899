#pragma once

#include <expected>
#include <string>

#include "host/drivers/driver_operations.h"

namespace kelo::test {

// Driver operations whose check always gives the same answer and whose
// installer always succeeds: for tests that only need the driver check to
// answer.
class FixedDrivers final : public host::DriverOperations {
 public:
  explicit FixedDrivers(bool installed) : installed_(installed) {}
  std::expected<bool, std::string> check_drivers() override { return installed_; }
  std::expected<void, std::string> run_driver_installer() override { return {}; }

 private:
  bool installed_;
};

}  // namespace kelo::test
