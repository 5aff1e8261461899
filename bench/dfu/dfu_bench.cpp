// Writes RESOURCE_DIR/PATH into the boot loader with flash_image through
// libusb, timed on the steady clock, and prints
//   dfu_time_s: X s         the whole flash_image call
//   dfu_device_min_s: X s   the poll timeouts the device asked for while busy
//   dfu_transfers: N        control transfers made
//   dfu_transfer_time_s: X s  time spent inside them (the bus's share)
// Run it against the emulated controller (scripts/bench/dfu.sh).
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <cstdio>
#include <string>

#include "device/dfu/image_download.h"
#include "device/os/libserialport_backend.h"
#include "device/os/libusb_backend.h"
#include "bench/dfu/poll_recording_usb.h"

int main(int argc, char** argv) {
  using namespace kelo;
  if (argc != 3) {
    std::fputs("usage: dfu_bench RESOURCE_DIR PATH\n", stderr);
    return 2;
  }
  device::LibSerialPortBackend serial;
  device::LibUsbBackend libusb;
  bench::PollRecordingUsb usb(libusb);
  device::SystemClock clock;
  device::DeviceServices services{serial, usb, clock, argv[1]};

  asio::io_context context;
  const auto started = std::chrono::steady_clock::now();
  auto result = asio::co_spawn(context, device::flash_image(services, argv[2]), asio::use_future);
  context.run();
  const auto written = result.get();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;

  if (!written) {
    std::fprintf(stderr, "dfu_bench: %s\n", std::string(device::to_string(written.error())).c_str());
    return 1;
  }
  std::printf("dfu_time_s: %.3f s\n", elapsed.count());
  const auto& figures = usb.figures();
  std::printf("dfu_device_min_s: %.3f s\n", std::chrono::duration<double>(figures.busy_time).count());
  std::printf("dfu_transfers: %u transfers\n", figures.transfers);
  std::printf("dfu_transfer_time_s: %.3f s\n", std::chrono::duration<double>(figures.transfer_time).count());
  return 0;
}
