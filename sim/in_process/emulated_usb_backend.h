#pragma once

#include "device/usb_backend.h"
#include "sim/model/emulator.h"
#include "sim/in_process/resource_counters.h"

namespace kelo::sim {

// device::UsbBackend over the emulator, in process, failing as libusb does:
// a stalled request is Pipe, a device that left the bus NoDevice, a reset
// after which the device re-enumerates NotFound, malformed descriptors Io.
class EmulatedUsbBackend final : public device::UsbBackend {
 public:
  EmulatedUsbBackend(Emulator& emulator, ResourceCounters& counters);

  std::expected<std::unique_ptr<device::UsbContext>, device::UsbFailure> create_context() override;

  // Faults of the platform itself: contexts cannot be created while set.
  void fail_contexts(bool fail) { context_fails_ = fail; }

 private:
  Emulator& emulator_;
  ResourceCounters& counters_;
  std::atomic<bool> context_fails_{false};
};

}  // namespace kelo::sim
