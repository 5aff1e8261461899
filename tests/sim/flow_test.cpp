/*
 * Takes one simulated controller through a whole reset: a touch into the boot loader, a firmware
 * download over DFU, the restart into setup mode and the first bytes of its status stream. The
 * steps depend on each other, because each one needs the mode the previous one left behind. Time
 * moves on through the bench between them.
 */
#include <gtest/gtest.h>

#include "dfu_session.h"
#include "sim/bench.h"
#include "sim/firmware_image.h"

namespace kelo::sim {
namespace {

using std::chrono::milliseconds;
using test::DfuSession;

// The touch that sends the controller into its boot loader.
void touch(Bench& bench, const std::string& port) {
  // Opening at 1200 is the whole touch; no byte is written. The port is closed again when opened
  // goes out of scope.
  auto opened = bench.serial.open(port, {1200, false, false, milliseconds{10}});
  ASSERT_TRUE(opened);
}

// Writes an image as a DfuSe host does: erase, address, blocks, end.
void download(Bench& bench, const std::vector<std::uint8_t>& image) {
  DfuSession dfu(bench);
  ASSERT_TRUE(dfu.open());
  const std::uint32_t start = 0x08040000;
  // One erase per 128 KiB step: the 50000 bytes used below need a single one, at the start
  // address.
  for (std::uint32_t at = start; at < start + image.size(); at += 128 * 1024) {
    ASSERT_TRUE(dfu.out(dfu::Request::Dnload, 0, DfuSession::command(0x41, at)));
    ASSERT_EQ(dfu.settle()->state, dfu::State::DnloadIdle);
  }
  ASSERT_TRUE(dfu.out(dfu::Request::Dnload, 0, DfuSession::command(0x21, start)));
  ASSERT_EQ(dfu.settle()->state, dfu::State::DnloadIdle);
  // DfuSe keeps block 0 for commands and counts data from block 2. An image of 50000 bytes takes
  // blocks 2 to 26, the last with 848 bytes, and the empty block that ends the download is 27.
  std::uint16_t block = 2;
  for (std::size_t at = 0; at < image.size(); at += 2048) {
    const auto end = std::min(image.size(), at + 2048);
    ASSERT_TRUE(dfu.out(dfu::Request::Dnload, block++, {image.begin() + at, image.begin() + end}));
    ASSERT_EQ(dfu.settle()->state, dfu::State::DnloadIdle);
  }
  ASSERT_TRUE(dfu.out(dfu::Request::Dnload, block, {}));
  ASSERT_EQ(dfu.get_status()->state, dfu::State::Manifest);
  dfu.close();
}

TEST(Flow, TouchDownloadSetupAndStatusFrames) {
  Bench bench;
  auto& controller = bench.add_controller();
  EXPECT_EQ(controller.mode(), Mode::Normal);

  touch(bench, "/dev/ttyACM0");
  bench.run_for(milliseconds{1500});
  ASSERT_EQ(controller.mode(), Mode::BootLoader);
  ASSERT_EQ(controller.port_name(), "/dev/ttyACM1");

  const auto image = make_sample_image(ImageKind::Setup, 50000);
  download(bench, image);
  bench.run_for(milliseconds{2000});
  EXPECT_EQ(controller.mode(), Mode::Setup);
  EXPECT_EQ(controller.read_flash(0x08040000, image.size()), image);

  auto port = bench.serial.open("/dev/ttyACM0", {9600, false, false, milliseconds{500}});
  ASSERT_TRUE(port);
  std::array<std::uint8_t, 2> hello{};
  ASSERT_EQ((*port)->read(hello), 2u);
  EXPECT_EQ(hello, (std::array<std::uint8_t, 2>{0xFF, 0x55}));
  const std::uint8_t answer[] = {0xFF, 0x55};
  ASSERT_TRUE((*port)->write(answer));
  std::vector<std::uint8_t> stream(44);
  std::size_t got = 0;
  // A read may return fewer bytes than asked for, so the rest is requested until all 44 are in.
  while (got < stream.size()) {
    auto n = (*port)->read(std::span(stream).subspan(got));
    ASSERT_TRUE(n);
    got += *n;
  }
  EXPECT_EQ(stream[10], 0x10);
  EXPECT_EQ(stream[43], 0x21);
  // The port has to be given back first, or it would still count as held in the check below.
  port->reset();
  EXPECT_TRUE(bench.all_released());
}

}  // namespace
}  // namespace kelo::sim
