#pragma once

#include <filesystem>

#include "device/device_services.h"
#include "sim/in_process/emulated_serial_backend.h"
#include "sim/in_process/emulated_usb_backend.h"
#include "sim/model/emulator.h"
#include "sim/in_process/resource_counters.h"
#include "sim/in_process/virtual_clock.h"

namespace kelo::sim {

// Everything a unit test needs to run device code against emulated
// controllers in process: the virtual clock, the emulator and both backends.
//
//   sim::TestRig bench;
//   auto& controller = bench.add_controller();
//   auto services = bench.services(resource_dir);
//   ... run the device operation with `services` ...
//   EXPECT_TRUE(bench.all_released());
class TestRig {
 public:
  TestRig();

  Controller& add_controller(ControllerConfig config = {}) {
    return emulator.add_controller(std::move(config));
  }
  Controller& controller(std::size_t index = 0) { return emulator.controller(index); }

  device::DeviceServices services(std::filesystem::path resource_dir = {});

  // Time passed on the virtual clock since the bench was made.
  std::chrono::milliseconds elapsed() const;
  // Lets the bench run by itself for a while (ports appear, bytes are sent).
  void run_for(std::chrono::milliseconds duration);

  // Every port, handle, device reference, claim and context handed out has
  // been given back.
  bool all_released() const;

  VirtualClock clock;
  Emulator emulator;
  ResourceCounters counters;
  EmulatedSerialBackend serial;
  EmulatedUsbBackend usb;
};

}  // namespace kelo::sim
