/*
 * Wires the clock, emulator, counters and backends together and steps or checks them as one bench.
 */
#include "sim/in_process/test_rig.h"

namespace kelo::sim {

// Members are built in declaration order, so clock, emulator and counters exist before the
// backends that are given them.
TestRig::TestRig() : emulator(clock), serial(emulator, clock, counters), usb(emulator, counters) {}

device::DeviceServices TestRig::services(std::filesystem::path resource_dir) {
  return {serial, usb, clock, std::move(resource_dir)};
}

std::chrono::milliseconds TestRig::elapsed() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock.elapsed());
}

void TestRig::run_for(std::chrono::milliseconds duration) {
  clock.advance(duration);
  emulator.update();
}

bool TestRig::all_released() const {
  return counters.open_serial_ports == 0 && counters.usb_contexts == 0 && counters.usb_devices == 0 &&
         counters.usb_handles == 0 && counters.claimed_interfaces == 0;
}

}  // namespace kelo::sim
