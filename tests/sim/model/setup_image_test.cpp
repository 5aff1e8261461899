// What the setup image says on the serial port: the handshake until the
// host answers, then the scenario's bytes at their times.
#include <gtest/gtest.h>

#include "tests/sim/model/scripted_host.h"

namespace kelo::sim {
namespace {

using test::kQuickLine;
using test::kStatusLine;
using test::read_exactly;

// The host answers with the same two bytes that the setup image sends as its handshake.
const std::vector<std::uint8_t> kAnswer{0xFF, 0x55};

// The setup image is already in flash at power-up, so the controller starts in Mode::Setup without
// a download or a reset.
ControllerConfig running_setup(SetupScenario scenario = SetupScenario::standard()) {
  ControllerConfig config;
  config.installed_firmware = make_sample_image(ImageKind::Setup, 8192);
  config.setup = std::move(scenario);
  return config;
}

// Everything the port delivers within a span of virtual time.
std::vector<std::uint8_t> read_for(TestRig& bench, device::SerialPort& port, milliseconds span) {
  std::vector<std::uint8_t> bytes;
  // The limit is checked only between reads, so the last read can run past it by up to the port's
  // time-out: 10 ms on kQuickLine, 500 ms on kStatusLine.
  const auto until = bench.elapsed() + span;
  std::array<std::uint8_t, 64> buffer{};
  while (bench.elapsed() < until) {
    // Asking for one byte makes each read return as soon as a byte arrives. A larger request could
    // sit waiting for more until its time-out.
    auto n = port.read(std::span(buffer).first(1));
    // A failing port ends the loop quietly; the caller gets the bytes read so far and no error.
    if (!n) break;
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*n));
  }
  return bytes;
}

TEST(SetupImage, RepeatsTheHandshakeUntilAnswered) {
  TestRig bench;
  auto& controller = bench.add_controller(running_setup());
  ASSERT_EQ(controller.mode(), Mode::Setup);
  auto port = std::move(*bench.serial.open("/dev/ttyACM0", kQuickLine));

  // Handshakes leave every 100 ms, so 450 ms hold those at 100, 200, 300 and 400. The short
  // time-out of kQuickLine stops the reading before the fifth one at 500.
  EXPECT_EQ(read_for(bench, *port, milliseconds{450}),
            (std::vector<std::uint8_t>{0xFF, 0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF, 0x55}));
}

TEST(SetupImage, SendsTheScenarioFramesAfterTheAnswerAtTheirPauses) {
  TestRig bench;
  bench.add_controller(running_setup(SetupScenario::standard(milliseconds{250})));
  auto port = std::move(*bench.serial.open("/dev/ttyACM0", kStatusLine));
  std::array<std::uint8_t, 2> hello{};
  ASSERT_EQ(read_exactly(bench, *port, hello), 2u);
  // The answer may come in pieces.
  ASSERT_TRUE(port->write(std::span(kAnswer).first(1)));
  ASSERT_TRUE(port->write(std::span(kAnswer).last(1)));
  // The pauses count from the moment the answer is complete, so this is taken after its second
  // byte.
  const auto answered = bench.elapsed();

  std::vector<milliseconds> arrivals;
  std::vector<std::uint8_t> stream;
  for (int i = 0; i < 4; ++i) {
    // Ten header bytes and one payload byte. Reading exactly one frame makes the read end when
    // that frame arrives, so the time noted afterwards is its arrival.
    std::array<std::uint8_t, 11> frame{};
    ASSERT_EQ(read_exactly(bench, *port, frame), frame.size());
    arrivals.push_back(bench.elapsed() - answered);
    stream.insert(stream.end(), frame.begin(), frame.end());
  }

  std::vector<std::uint8_t> expected;
  for (std::uint8_t code : {0x10, 0x11, 0x20, 0x21}) {
    expected.insert(expected.end(), {0xFF, 0x0F, 0, 0, 0, 0, 1, 0, 0, 0, code});
  }
  // This also shows that the handshake stops after the answer: another one within the first 250 ms
  // would have put 0xFF, 0x55 into the stream.
  EXPECT_EQ(stream, expected);
  // Each pause runs from the step before it, so four pauses of 250 ms add up to 1000 ms.
  EXPECT_EQ(arrivals, (std::vector<milliseconds>{milliseconds{250}, milliseconds{500}, milliseconds{750},
                                                 milliseconds{1000}}));
  // Nothing more, and the port stays.
  EXPECT_TRUE(read_for(bench, *port, milliseconds{2000}).empty());
  EXPECT_EQ(bench.controller().mode(), Mode::Setup);
}

TEST(SetupImage, IgnoresAnAnswerThatIsNotTheHandshake) {
  TestRig bench;
  bench.add_controller(running_setup());
  auto port = std::move(*bench.serial.open("/dev/ttyACM0", kQuickLine));
  // Both bytes of the answer occur, but 0xFF is never directly followed by 0x55, so the handshakes
  // at 100 and 200 ms must still come.
  const std::vector<std::uint8_t> wrong{0x55, 0xFF, 0x00, 0x55};
  ASSERT_TRUE(port->write(wrong));
  EXPECT_EQ(read_for(bench, *port, milliseconds{250}), (std::vector<std::uint8_t>{0xFF, 0x55, 0xFF, 0x55}));
}

TEST(SetupImage, WithoutHandshakeStaysSilent) {
  auto scenario = SetupScenario::standard();
  scenario.sends_handshake = false;
  TestRig bench;
  bench.add_controller(running_setup(scenario));
  auto port = std::move(*bench.serial.open("/dev/ttyACM0", kStatusLine));
  EXPECT_TRUE(read_for(bench, *port, milliseconds{5000}).empty());
}

TEST(SetupImage, DeliversAnyBytesOfItsStepsVerbatim) {
  const std::vector<std::uint8_t> garbage{0x00, 0xFF, 0x00, 0x13, 0x37};
  const std::vector<std::uint8_t> broken{0xFF, 0x0F, 0x00, 0x00, 0x07};  // cut short
  const std::uint8_t two[] = {0x21, 0x21};
  const std::uint8_t one[] = {0x22};
  SetupScenario scenario;
  // The pauses add up to 640 ms, well inside the 1500 ms read below. The 600 ms one is longer than
  // the port's time-out, so a read comes back empty on the way and `read_for` has to carry on.
  scenario.steps = {{milliseconds{10}, garbage},
                    {milliseconds{10}, broken},
                    {milliseconds{600}, frame_with_length(0x0102, 0xFFFFFFF0u, one)},
                    {milliseconds{10}, frame(0, two)},
                    {milliseconds{10}, status_frame(status_code::kMemoryInitError, 0xBEEF)}};
  TestRig bench;
  bench.add_controller(running_setup(scenario));
  auto port = std::move(*bench.serial.open("/dev/ttyACM0", kStatusLine));
  std::array<std::uint8_t, 2> hello{};
  ASSERT_EQ(read_exactly(bench, *port, hello), 2u);
  ASSERT_TRUE(port->write(kAnswer));

  std::vector<std::uint8_t> expected = garbage;
  expected.insert(expected.end(), broken.begin(), broken.end());
  // Written out by hand so that the frame helpers are checked too. Numbers go low byte first:
  // 0x0102 becomes 02 01 and 0xBEEF becomes EF BE. The first frame announces 0xFFFFFFF0 bytes but
  // carries one, and is sent as it is.
  for (const auto& part :
       {std::vector<std::uint8_t>{0xFF, 0x0F, 0, 0, 0x02, 0x01, 0xF0, 0xFF, 0xFF, 0xFF, 0x22},
        std::vector<std::uint8_t>{0xFF, 0x0F, 0, 0, 0, 0, 2, 0, 0, 0, 0x21, 0x21},
        std::vector<std::uint8_t>{0xFF, 0x0F, 0, 0, 0xEF, 0xBE, 1, 0, 0, 0, 0x22}}) {
    expected.insert(expected.end(), part.begin(), part.end());
  }
  EXPECT_EQ(read_for(bench, *port, milliseconds{1500}), expected);
}

TEST(SetupImage, BytesSentWhileThePortIsClosedAreLost) {
  TestRig bench;
  bench.add_controller(running_setup());
  bench.run_for(milliseconds{1050});  // ten handshakes into the void
  auto port = std::move(*bench.serial.open("/dev/ttyACM0", kStatusLine));
  std::array<std::uint8_t, 64> buffer{};
  EXPECT_EQ(port->read(std::span(buffer).first(2)), 2u);
  // The bytes alone would look the same from a backlog, but that read would have ended at 1050 ms.
  // Only the time tells the two apart.
  EXPECT_EQ(bench.elapsed(), milliseconds{1100}) << "the next handshake, not a backlog";
}

TEST(SetupImage, KeepsItsPortAfterTheScenarioAndObeysTheTouch) {
  TestRig bench;
  auto& controller = bench.add_controller(running_setup(SetupScenario::standard(milliseconds{100})));
  {
    // The block closes this port before the touch, which could not open it otherwise: a port that
    // is already open answers Busy.
    auto port = std::move(*bench.serial.open("/dev/ttyACM0", kStatusLine));
    std::array<std::uint8_t, 2> hello{};
    ASSERT_EQ(read_exactly(bench, *port, hello), 2u);
    ASSERT_TRUE(port->write(kAnswer));
    // Four frames of 11 bytes each.
    std::array<std::uint8_t, 44> frames{};
    ASSERT_EQ(read_exactly(bench, *port, frames), frames.size());
  }
  bench.run_for(milliseconds{10000});
  EXPECT_EQ(controller.port_name(), "/dev/ttyACM0");

  ASSERT_TRUE(test::touch(bench, "/dev/ttyACM0"));
  bench.run_for(milliseconds{1000});
  EXPECT_EQ(controller.mode(), Mode::BootLoader);
}

}  // namespace
}  // namespace kelo::sim
