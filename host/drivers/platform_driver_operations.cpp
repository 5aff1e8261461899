#include "platform_driver_operations.h"

namespace kelo::host {

namespace {

// Not built yet: reports the drivers as present.
class AssumedDrivers final : public DriverOperations {
 public:
  std::expected<bool, std::string> check_drivers() override { return true; }
  std::expected<void, std::string> run_driver_installer() override { return {}; }
};

}  // namespace

std::unique_ptr<DriverOperations> make_platform_driver_operations() {
  return std::make_unique<AssumedDrivers>();
}

}  // namespace kelo::host
