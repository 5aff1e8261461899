// The project's own serial binding (device/libserialport_backend) and port
// lookups against whatever controller the system has.
//
//   kelo_sim_backend_probe [touch]   find it, give it the 1200-baud touch with
//                                    the boot-mode entry's settings, and look
//                                    for the boot loader's port the way
//                                    boot-mode entry does (30 looks, 250 ms apart)
//   kelo_sim_backend_probe reopen    open its port, close it, open it again
//   kelo_sim_backend_probe refused   open its port until it refuses the line
//                                    settings (the caller has told kelo-sim
//                                    "refuse-settings")
//
// reopen and refused tell whether the port's tty has its exclusive flag
// (TIOCEXCL) set, from an open of their own: while the binding holds the port
// and after it has closed it, when the flag must be clear again.
//
// Output lines: "found NAME dfu=0|1", "touched", "boot NAME", "no boot port",
// "while open: ...", "after the close: ...", "reopened", "settings refused",
// or what failed.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "device/serial/discovery.h"
#include "device/os/libserialport_backend.h"

namespace {

using namespace kelo::device;

// "exclusive flag set" or "exclusive flag clear", as a second opener finds
// the tty: root may open it and ask (TIOCGEXCL); anyone else is refused.
std::string exclusive_flag(const std::string& port) {
  const int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == EBUSY) return "exclusive flag set (the open is refused)";
    return std::string("open failed: ") + std::strerror(errno);
  }
  int exclusive = 0;
  const bool asked = ::ioctl(fd, TIOCGEXCL, &exclusive) == 0;
  ::close(fd);
  if (!asked) return "TIOCGEXCL failed";
  return exclusive ? "exclusive flag set" : "exclusive flag clear";
}

// 115200 baud (no touch at the close), DTR and RTS down: a change of the
// lines the open found up, which a port that refuses its settings refuses.
SerialSettings link_settings() {
  SerialSettings settings;
  settings.baud_rate = 115200;
  settings.timeout = std::chrono::milliseconds(10);
  return settings;
}

int touch(LibSerialPortBackend& serial, const std::string& port) {
  SerialSettings touch;
  touch.baud_rate = 1200;
  touch.dtr = false;
  touch.rts = false;
  touch.timeout = std::chrono::milliseconds(10);
  {
    auto opened = serial.open(port, touch);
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

int reopen(LibSerialPortBackend& serial, const std::string& port) {
  {
    auto opened = serial.open(port, link_settings());
    if (!opened) {
      std::printf("open failed (%d)\n", static_cast<int>(opened.error()));
      return 1;
    }
    std::printf("while open: %s\n", exclusive_flag(port).c_str());
  }
  std::printf("after the close: %s\n", exclusive_flag(port).c_str());
  auto again = serial.open(port, link_settings());
  if (!again) {
    std::printf("reopen failed (%d)\n", static_cast<int>(again.error()));
    return 1;
  }
  std::printf("reopened\n");
  return 0;
}

int refused(LibSerialPortBackend& serial, const std::string& port) {
  // The control line may still be on its way.
  for (int attempt = 1; attempt <= 60; ++attempt) {
    auto opened = serial.open(port, link_settings());
    if (!opened && opened.error() == SerialFailure::Config) {
      std::printf("settings refused\n");
      std::printf("after the close: %s\n", exclusive_flag(port).c_str());
      return 0;
    }
    if (!opened) {
      std::printf("open failed (%d)\n", static_cast<int>(opened.error()));
      return 1;
    }
    opened->reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::printf("settings never refused\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string_view mode = argc > 1 ? argv[1] : "touch";
  LibSerialPortBackend serial;
  const auto found = locate_device(serial);
  if (!found) {
    std::printf("no controller\n");
    return 1;
  }
  const auto& port = found->second;
  std::printf("found %s dfu=%d\n", port.portName.c_str(), port.isDfu ? 1 : 0);
  if (mode == "touch") return touch(serial, port.portName);
  if (mode == "reopen") return reopen(serial, port.portName);
  if (mode == "refused") return refused(serial, port.portName);
  std::printf("unknown mode %s\n", argv[1]);
  return 2;
}
