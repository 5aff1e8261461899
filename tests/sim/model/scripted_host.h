#pragma once

#include <expected>
#include <string>
#include <vector>

#include "tests/sim/model/dfu_session.h"
#include "sim/in_process/test_rig.h"

namespace kelo::sim::test {

using std::chrono::milliseconds;

inline const device::SerialSettings kTouchLine{1200, false, false, milliseconds{10}};
inline const device::SerialSettings kStatusLine{9600, false, false, milliseconds{500}};
// A short time-out, so that reads end close to where a test wants them to.
inline const device::SerialSettings kQuickLine{9600, false, false, milliseconds{10}};

// A host that goes through the factory reset one plain step at a time; each
// helper answers the name of the step that failed.
using Outcome = std::expected<void, std::string>;

inline Outcome touch(TestRig& bench, const std::string& port) {
  auto opened = bench.serial.open(port, kTouchLine);
  if (!opened) return std::unexpected("touch");
  return {};
}

// Reads until the buffer is full, for at most `limit` of virtual time.
inline std::size_t read_exactly(TestRig& bench, device::SerialPort& port, std::span<std::uint8_t> buffer,
                                milliseconds limit = milliseconds{5000}) {
  const auto until = bench.elapsed() + limit;
  std::size_t got = 0;
  while (bench.elapsed() < until && got < buffer.size()) {
    auto n = port.read(buffer.subspan(got));
    if (!n) break;
    got += *n;
  }
  return got;
}

struct DownloadOptions {
  std::uint32_t start = 0x08040000;
  std::uint32_t erase_step = 128 * 1024;
  std::uint16_t transfer_size = 2048;
  bool dfuse = true;
};

// Erase, address, blocks and end of image; then whatever the device's
// manifestation needs (nothing, or a USB reset).
inline Outcome download(TestRig& bench, const std::vector<std::uint8_t>& image,
                        DownloadOptions options = {}) {
  DfuSession dfu(bench);
  if (!dfu.open()) return std::unexpected("usb-open");
  const auto fail = [&dfu](std::string step) {
    dfu.close();
    return std::unexpected(std::move(step));
  };
  const auto step = [&](std::uint16_t value, std::vector<std::uint8_t> data, dfu::State final_state) {
    if (!dfu.out(dfu::Request::Dnload, value, std::move(data))) return false;
    auto status = dfu.settle();
    return status && status->state == final_state;
  };
  std::array<std::uint8_t, 9> functional{};
  if (!dfu.handle().control_transfer({0x80, 6, 0x2100, 0}, functional, milliseconds{3000})) {
    return fail("functional-descriptor");
  }
  const auto attributes = functional[2];
  std::uint16_t block = 0;
  if (options.dfuse) {
    for (std::uint64_t at = options.start; at < options.start + image.size(); at += options.erase_step) {
      if (!step(0, DfuSession::command(0x41, static_cast<std::uint32_t>(at)), dfu::State::DnloadIdle)) {
        return fail("erase");
      }
    }
    if (!step(0, DfuSession::command(0x21, options.start), dfu::State::DnloadIdle))
      return fail("set-address");
    block = 2;
  }
  for (std::size_t at = 0; at < image.size(); at += options.transfer_size) {
    const auto end = std::min(image.size(), at + options.transfer_size);
    if (!step(block++,
              {image.begin() + static_cast<std::ptrdiff_t>(at),
               image.begin() + static_cast<std::ptrdiff_t>(end)},
              dfu::State::DnloadIdle)) {
      return fail("block");
    }
  }
  if (!dfu.out(dfu::Request::Dnload, block, {})) return fail("end");
  auto status = dfu.get_status();
  if (!status) return fail("manifest");
  if ((attributes & dfu::kWillDetach) != 0) {
    // It leaves by itself.
  } else if ((attributes & dfu::kManifestationTolerant) != 0) {
    status = dfu.settle();
    if (!status || status->state != dfu::State::DfuIdle) return fail("manifest");
  } else {
    // The device waits for a reset, after which it re-enumerates.
    auto reset = dfu.handle().reset_device();
    if (reset || reset.error() != device::UsbFailure::NotFound) return fail("reset");
  }
  dfu.close();
  return {};
}

}  // namespace kelo::sim::test
