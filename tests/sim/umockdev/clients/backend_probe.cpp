// The project's own serial binding (device/libserialport_backend) and port
// lookups against whatever controller the system has: find it, give it the
// 1200-baud touch with the boot-mode entry's settings, and look for the boot
// loader's port the way boot-mode entry does (30 looks, 250 ms apart).
//
// Output lines: "found NAME dfu=0|1", "touched", "boot NAME", "no boot port",
// or what failed.
#include <chrono>
#include <cstdio>
#include <thread>

#include "device/serial/discovery.h"
#include "device/os/libserialport_backend.h"

int main() {
  using namespace kelo::device;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  LibSerialPortBackend serial;
  const auto found = locate_device(serial);
  if (!found) {
    std::printf("no controller\n");
    return 1;
  }
  const auto& port = found->second;
  std::printf("found %s dfu=%d\n", port.portName.c_str(), port.isDfu ? 1 : 0);

  SerialSettings touch;
  touch.baud_rate = 1200;
  touch.dtr = false;
  touch.rts = false;
  touch.timeout = std::chrono::milliseconds(10);
  {
    auto opened = serial.open(port.portName, touch);
    if (!opened) {
      std::printf("open failed (%d)\n", static_cast<int>(opened.error()));
      return 1;
    }
  }  // closed here, nothing written
  std::printf("touched\n");

  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (int attempt = 1; attempt <= 30; ++attempt) {
    if (const auto boot = locate_boot_port(serial)) {
      std::printf("boot %s\n", boot->portName.c_str());
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  std::printf("no boot port\n");
  return 1;
}
