// The DFU download against the emulated boot loader, through libusb (run by
// scripts/bench/dfu.sh, which times this program from outside, as it times
// dfu-util).
//
//   dfu_bench probe ROUNDS IMAGE_BYTES   opens the boot loader, asks
//       GETSTATUS ROUNDS times and prints
//         dfu_getstatus_median_ms: X ms   the median round trip
//         dfu_sectors_touched: N          flash pages an image of IMAGE_BYTES
//                                         at 0x08040000 lies on
//   dfu_bench flash RESOURCE_DIR PATH    writes RESOURCE_DIR/PATH with
//       flash_image (and reads it back) and prints what the device asked for:
//         dfu_device_wait_s: X s          poll timeouts a host had to wait
//         dfu_transfers_needed: N         control transfers the protocol needs
//         dfu_transfers: N                control transfers made
//         dfu_transfer_time_s: X s        time spent inside them
//         dfu_erase_commands: N           DfuSe erase commands sent
//         dfu_getstatus_after_wait_median_ms: X ms   the median round trip
//                                         of a GETSTATUS that follows a poll wait
//         dfu_read_back_s, dfu_read_back_wait_s, dfu_read_back_transfers_needed
//                                         the read-back's time, the device's
//                                         waits in it, its transfers
//   dfu_bench flash-unverified RESOURCE_DIR PATH   the same, with the boot
//       loader's bitCanUpload hidden: written without a read-back
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/dfu/poll_recording_usb.h"
#include "device/dfu/dfu_requests.h"
#include "device/dfu/dfu_target.h"
#include "device/dfu/flash_image.h"
#include "device/os/libserialport_backend.h"
#include "device/os/libusb_backend.h"

namespace {

using namespace kelo;
using Seconds = std::chrono::duration<double>;

constexpr std::uint32_t kImageStart = 0x08040000;

int usage() {
  std::fputs(
      "usage: dfu_bench probe ROUNDS IMAGE_BYTES | dfu_bench flash|flash-unverified RESOURCE_DIR PATH\n",
      stderr);
  return 2;
}

// Pages of the layout that [start, start + length) overlaps.
unsigned pages_touched(const device::MemoryLayout& layout, std::uint32_t start, std::uint64_t length) {
  const std::uint64_t end = std::uint64_t{start} + length;
  std::uint64_t page_start = layout.base_address;
  unsigned touched = 0;
  for (const auto& run : layout.pages) {
    for (std::uint32_t i = 0; i < run.count; ++i, page_start += run.size) {
      if (page_start < end && page_start + run.size > start) ++touched;
    }
  }
  return touched;
}

int probe(int rounds, std::uint64_t image_bytes) {
  device::LibUsbBackend usb;
  auto context = usb.create_context();
  if (!context) {
    std::fputs("dfu_bench: no libusb context\n", stderr);
    return 1;
  }
  auto target = device::open_dfu_target(**context);
  if (!target) {
    std::fprintf(stderr, "dfu_bench: the boot loader did not open (fault %d)\n",
                 static_cast<int>(target.error()));
    return 1;
  }
  device::DfuRequests requests(target->device.handle(), target->interface_number);
  std::vector<double> round_trips;
  for (int i = 0; i < rounds; ++i) {
    const auto started = std::chrono::steady_clock::now();
    if (!requests.get_status(target->transfer_buffer)) {
      std::fputs("dfu_bench: GETSTATUS failed\n", stderr);
      return 1;
    }
    round_trips.push_back(Seconds(std::chrono::steady_clock::now() - started).count());
  }
  std::ranges::sort(round_trips);
  std::printf("dfu_getstatus_median_ms: %.4f ms\n", 1000 * round_trips[round_trips.size() / 2]);
  if (target->layout) {
    std::printf("dfu_sectors_touched: %u\n", pages_touched(*target->layout, kImageStart, image_bytes));
  }
  return 0;
}

int flash(const char* resource_dir, const char* path, bool read_back) {
  device::LibSerialPortBackend serial;
  device::LibUsbBackend libusb;
  bench::PollRecordingUsb usb(libusb, !read_back);
  device::SystemClock clock;
  device::DeviceServices services{serial, usb, clock, resource_dir};

  asio::io_context context;
  auto result = asio::co_spawn(context, device::flash_image(services, path), asio::use_future);
  context.run();
  const auto written = result.get();
  if (!written) {
    std::fprintf(stderr, "dfu_bench: %s\n", std::string(device::to_string(written.error())).c_str());
    return 1;
  }
  const auto& figures = usb.figures();
  std::printf("dfu_device_wait_s: %.3f s\n", Seconds(figures.busy_time).count());
  std::printf("dfu_transfers_needed: %u\n", figures.needed_transfers);
  std::printf("dfu_transfers: %u\n", figures.transfers);
  std::printf("dfu_transfer_time_s: %.3f s\n", Seconds(figures.transfer_time).count());
  std::printf("dfu_erase_commands: %u\n", figures.erase_commands);
  if (figures.aborts > 0) {
    std::printf("dfu_read_back_s: %.4f s\n", Seconds(figures.read_back_time).count());
    std::printf("dfu_read_back_wait_s: %.4f s\n", Seconds(figures.read_back_busy_time).count());
    std::printf("dfu_read_back_transfers_needed: %u\n", figures.read_back_needed);
  }
  if (auto after_wait = figures.status_after_wait; !after_wait.empty()) {
    std::ranges::sort(after_wait);
    std::printf("dfu_getstatus_after_wait_median_ms: %.4f ms\n",
                1000 * Seconds(after_wait[after_wait.size() / 2]).count());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return usage();
  const std::string mode = argv[1];
  if (mode == "probe") return probe(std::max(1, std::atoi(argv[2])), std::strtoull(argv[3], nullptr, 10));
  if (mode == "flash") return flash(argv[2], argv[3], true);
  if (mode == "flash-unverified") return flash(argv[2], argv[3], false);
  return usage();
}
