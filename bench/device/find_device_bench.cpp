// CPU per find_device: the serial ports listed afresh, the first controller
// port picked and the answer written as JSON, as the command does it.
//
//   find_device_bench emulated ROUNDS   in process: an emulated controller
//                                       among three other serial ports
//   find_device_bench system ROUNDS     the real listing (libserialport), to
//                                       run under kelo-sim
//
// Prints "find_device_cpu_ms: X ms" (process CPU time over ROUNDS calls,
// per call) and the number of ports listed; fails when no controller is found.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/os/libserialport_backend.h"
#include "device/serial/discovery.h"
#include "host/commands/device_records_json.h"
#include "sim/in_process/test_rig.h"

namespace {

using namespace kelo;

double cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

int measure(device::SerialBackend& serial, int rounds, const char* label) {
  const auto ports = serial.list_ports();
  const std::size_t listed = ports ? ports->size() : 0;
  std::size_t answer_bytes = 0;
  const double started = cpu_seconds();
  for (int i = 0; i < rounds; ++i) {
    const auto found = device::locate_device(serial);
    if (!found) {
      std::fprintf(stderr, "find_device_bench: no controller found (%s)\n", label);
      return 1;
    }
    answer_bytes += host::to_json(found->first, found->second).size();
  }
  const double per_call_ms = 1000 * (cpu_seconds() - started) / rounds;
  std::printf("find_device_cpu_ms%s: %.4f ms\n", label, per_call_ms);
  std::printf("find_device_ports%s: %zu ports\n", label, listed);
  return answer_bytes > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: find_device_bench emulated|system ROUNDS\n", stderr);
    return 2;
  }
  const std::string mode = argv[1];
  const int rounds = std::max(1, std::atoi(argv[2]));
  if (mode == "emulated") {
    sim::TestRig rig;
    // What a workstation shows beside the controller: a motherboard port, a
    // USB serial adapter and a Bluetooth modem.
    rig.emulator.add_other_port({"/dev/ttyS0", false, 0, 0, std::nullopt});
    rig.emulator.add_other_port({"/dev/ttyUSB0", true, 0x0403, 0x6001, "A10K4XYZ"});
    rig.add_controller();
    rig.emulator.add_other_port({"/dev/ttyACM7", true, 0x1366, 0x0105, "000683000000"});
    return measure(rig.serial, rounds, "_emulated");
  }
  if (mode == "system") {
    device::LibSerialPortBackend serial;
    return measure(serial, rounds, "");
  }
  std::fputs("usage: find_device_bench emulated|system ROUNDS\n", stderr);
  return 2;
}
