// How fast the in-process emulator runs a DfuSe download of the shipped
// program image, and how long the same download takes on the controller's
// own (virtual) time. One figure a line: `name: value unit`.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "sim/in_process/test_rig.h"
#include "sim/model/dfu_protocol.h"

namespace {

using namespace kelo;
using std::chrono::milliseconds;

// A file that cannot be opened gives an empty vector, which main reports as not found.
std::vector<std::uint8_t> shipped_program() {
  std::ifstream in(std::string(KELO_SOURCE_DIR) + "/resources/firmware/program.bin", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// transfers counts attempts, failed ones included. Once ok is false it stays false, and later
// requests skip their status polling.
struct Counts {
  long transfers = 0;
  bool ok = true;
};

// A DfuSe download as a host makes it: erase, address, blocks, end.
Counts download(sim::TestRig& bench, const std::vector<std::uint8_t>& image) {
  Counts counts;
  auto context = std::move(*bench.usb.create_context());
  auto devices = std::move(*context->devices());
  auto handle = std::move(*devices.at(0)->open());
  (void)handle->claim_interface(0);
  (void)handle->set_alt_setting(0, 0);
  std::array<std::uint8_t, 6> status{};
  // Sends one download request, then asks for the status until the device reports the wanted
  // state. After any other state it sleeps for the poll timeout on the bench's clock, so the wait
  // shows up in bench.elapsed().
  const auto request = [&](std::uint16_t value, std::vector<std::uint8_t> data, sim::dfu::State until) {
    ++counts.transfers;
    if (!handle->control_transfer({sim::dfu::kClassOut, 1, value, 0}, data, milliseconds{3000}))
      counts.ok = false;
    while (counts.ok) {
      ++counts.transfers;
      if (!handle->control_transfer({sim::dfu::kClassIn, 3, 0, 0}, status, milliseconds{3000}))
        counts.ok = false;
      if (status[4] == static_cast<std::uint8_t>(until)) break;
      bench.clock.sleep(milliseconds{status[1] | status[2] << 8 | status[3] << 16});
    }
  };
  // The address follows the code lowest byte first: 0x41 with 0x08040000 gives 41 00 00 04 08.
  const auto command = [](std::uint8_t code, std::uint32_t a) {
    return std::vector<std::uint8_t>{code, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a >> 8),
                                     static_cast<std::uint8_t>(a >> 16), static_cast<std::uint8_t>(a >> 24)};
  };
  const std::uint32_t start = 0x08040000;
  // One erase per started 128 KiB: an image of 300000 bytes takes three, at 0x08040000, 0x08060000
  // and 0x08080000.
  for (std::uint32_t at = start; at < start + image.size(); at += 128 * 1024) {
    request(0, command(0x41, at), sim::dfu::State::DnloadIdle);
  }
  request(0, command(0x21, start), sim::dfu::State::DnloadIdle);
  // Block 0 carries commands, and DfuSe counts data from block 2: block 3 lands 2048 bytes after
  // the start address.
  std::uint16_t block = 2;
  for (std::size_t at = 0; at < image.size(); at += 2048) {
    // The last block may be short: 5000 bytes go out as 2048, 2048 and 904.
    const auto end = std::min(image.size(), at + 2048);
    request(
        block++,
        {image.begin() + static_cast<std::ptrdiff_t>(at), image.begin() + static_cast<std::ptrdiff_t>(end)},
        sim::dfu::State::DnloadIdle);
  }
  // An empty block ends the download, so the state to wait for is Manifest, not DnloadIdle.
  request(block, {}, sim::dfu::State::Manifest);
  (void)handle->release_interface(0);
  return counts;
}

}  // namespace

int main() {
  const auto image = shipped_program();
  if (image.empty()) {
    std::fprintf(stderr, "program.bin not found\n");
    return 1;
  }
  constexpr int kRounds = 5;
  // The best round is kept, since other load on the machine tends to slow a round down.
  double best_ms = 1e9;
  Counts counts;
  milliseconds virtual_time{};
  for (int round = 0; round < kRounds; ++round) {
    // A new rig per round starts with its own controller and clock, so elapsed() covers one
    // download, not the sum.
    sim::TestRig bench;
    sim::ControllerConfig config;
    config.power_up = sim::PowerUp::BootLoader;
    auto& controller = bench.add_controller(config);
    const auto began = std::chrono::steady_clock::now();
    counts = download(bench, image);
    const auto took =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    best_ms = std::min(best_ms, took);
    virtual_time = bench.elapsed();
    // Reading the flash back catches a download whose transfers all succeeded but whose bytes went
    // astray.
    if (!counts.ok || controller.read_flash(0x08040000, image.size()) != image) {
      std::fprintf(stderr, "download failed\n");
      return 1;
    }
  }
  std::printf("sim_program_download_wall: %.1f ms\n", best_ms);
  // Divides the best round's time by the last round's transfers: 50 ms over 2000 transfers prints
  // 25.00 us.
  std::printf("sim_control_transfer: %.2f us\n", best_ms * 1000.0 / static_cast<double>(counts.transfers));
  std::printf("sim_program_download_controller_time: %.2f s\n",
              static_cast<double>(virtual_time.count()) / 1000.0);
  return 0;
}
