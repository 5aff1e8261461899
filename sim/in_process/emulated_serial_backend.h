#pragma once

#include "device/serial_port.h"
#include "sim/model/emulator.h"
#include "sim/in_process/resource_counters.h"
#include "sim/in_process/virtual_clock.h"

namespace kelo::sim {

// device::SerialBackend over the emulator, in process. A read with no data
// waits on the virtual clock: it moves time on to the next thing the bench
// does or to the port's time-out, whichever comes first, and returns when
// the buffer is full or the time-out has passed (as sp_blocking_read does).
class EmulatedSerialBackend final : public device::SerialBackend {
 public:
  EmulatedSerialBackend(Emulator& emulator, VirtualClock& clock, ResourceCounters& counters);

  std::expected<std::vector<device::SerialPortInfo>, device::SerialFailure> list_ports() override;
  std::expected<std::unique_ptr<device::SerialPort>, device::SerialFailure> open(
      const std::string& name, const device::SerialSettings& settings) override;

  // Faults of the platform itself: listings fail while set.
  void fail_listings(bool fail) { listing_fails_ = fail; }
  // Listings fail once `made` of them have been made.
  void fail_listings_after(int made) { listings_fail_after_ = made; }
  int listings() const { return listings_; }

  // Virtual time each listing and each open attempt takes (none by default,
  // so that waits add up exactly). A host that retries without pausing needs
  // it: on a virtual clock nothing else moves time on.
  void set_call_cost(std::chrono::microseconds cost) { call_cost_ = cost; }

 private:
  Emulator& emulator_;
  VirtualClock& clock_;
  ResourceCounters& counters_;
  std::atomic<bool> listing_fails_{false};
  std::atomic<int> listings_{0};
  std::atomic<int> listings_fail_after_{-1};
  std::atomic<std::chrono::microseconds> call_cost_{std::chrono::microseconds{0}};
};

}  // namespace kelo::sim
