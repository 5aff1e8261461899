#pragma once

#include "cli/road/failure_trail.h"
#include "cli/road/stop_switch.h"
#include "device/serial_port.h"

namespace kelo::cli {

// The serial ports as one controller's reset sees them: failures are noted
// in the trail, and once the stop switch is thrown every call fails at once.
class WatchedSerialBackend final : public device::SerialBackend {
 public:
  WatchedSerialBackend(device::SerialBackend& inner, const StopSwitch& stop, FailureTrail& trail)
      : inner_(inner), stop_(stop), trail_(trail) {}

  std::expected<std::vector<device::SerialPortInfo>, device::SerialFailure> list_ports() override;
  std::expected<std::unique_ptr<device::SerialPort>, device::SerialFailure> open(
      const std::string& name, const device::SerialSettings& settings) override;

 private:
  device::SerialBackend& inner_;
  const StopSwitch& stop_;
  FailureTrail& trail_;
};

}  // namespace kelo::cli
