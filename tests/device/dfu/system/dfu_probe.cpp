// Drives boot-mode entry and the DFU download through the production
// bindings (libserialport, libusb, the steady clock), for system tests that
// run it against the emulated controller.
//
//   dfu_probe touch PORT                  boot-mode entry on PORT; prints the boot loader's port
//   dfu_probe flash RESOURCE_DIR PATH     writes RESOURCE_DIR/PATH into the boot loader
//
// Prints "ok ..." and exits 0 on success, "error <name>" and exits 1 otherwise.
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <cstdio>
#include <string>

#include "device/serial/boot_mode_entry.h"
#include "device/dfu/flash_image.h"
#include "device/os/libserialport_backend.h"
#include "device/os/libusb_backend.h"

namespace {

using namespace kelo::device;

template <typename T>
T run(asio::awaitable<T> task) {
  asio::io_context context;
  auto result = asio::co_spawn(context, std::move(task), asio::use_future);
  context.run();
  return result.get();
}

int usage() {
  std::fputs("usage: dfu_probe touch PORT | dfu_probe flash RESOURCE_DIR PATH\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string command = argv[1];
  LibSerialPortBackend serial;
  LibUsbBackend usb;
  SystemClock clock;

  if (command == "touch" && argc == 3) {
    DeviceServices services{serial, usb, clock, {}};
    const auto port = run(enter_boot_mode(services, DevicePort{argv[2], false}));
    if (!port) {
      std::printf("error %s\n", std::string(to_string(port.error())).c_str());
      return 1;
    }
    std::printf("ok %s\n", port->portName.c_str());
    return 0;
  }
  if (command == "flash" && argc == 4) {
    DeviceServices services{serial, usb, clock, argv[2]};
    const auto written = run(flash_image(services, argv[3]));
    if (!written) {
      std::printf("error %s\n", std::string(to_string(written.error())).c_str());
      return 1;
    }
    std::puts("ok");
    return 0;
  }
  return usage();
}
