/*
 * Feeds scripted bytes on a virtual clock to read_status_frame and checks the frame it returns or
 * the kind of miss. Each test schedules its bytes or the loss of the port first, then opens the
 * port and makes a single call. The table covers the hunt for the sync bytes, the length limit and
 * the two time limits, one per byte and one for the whole frame. The separate tests count reads,
 * so that an idle, failed or vanished port is seen to end the call without retries.
 */
#include <gtest/gtest.h>

#include "device/serial/status_frame.h"
#include "tests/support/scripted_devices.h"

namespace kelo {
namespace {

using device::FrameMiss;
using test::Bytes;
using test::operator+;
using test::dripped;
using test::frame_bytes;
using test::report;
using namespace std::chrono_literals;

struct Frame {
  std::uint16_t tag;
  Bytes payload;
};

struct FrameCase {
  const char* name;
  std::vector<test::TimedBytes> line;
  // Holds either the frame or the miss. The test compares whichever side is set, so a case can't
  // ask for both.
  std::expected<Frame, FrameMiss> expected;
  // The frame's deadline, from the start of the call.
  std::chrono::milliseconds deadline = 180s;
};

// Failures name the case, not its bytes.
void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }

// A new fixture is built for each case, so the clock starts at zero and no bytes are left over
// from the case before.
class ReadStatusFrameTest : public testing::TestWithParam<FrameCase> {
 protected:
  test::ScriptedDevices devices;
};

TEST_P(ReadStatusFrameTest, HuntsAndReads) {
  for (const auto& chunk : GetParam().line) devices.send(chunk.at, chunk.bytes);
  devices.serial.appears_at = 0ms;
  auto port = devices.serial.open("ttyACM0", {});
  ASSERT_TRUE(port);

  // Taken after the open, because the deadline is an absolute time on the virtual clock while the
  // case gives it relative to the call.
  const auto deadline = devices.clock.now() + GetParam().deadline;
  auto frame = device::read_status_frame(**port, devices.clock, 250ms, deadline);
  const auto& expected = GetParam().expected;
  // Fatal on a mismatch, since the branches below read the value or the error of frame and may do
  // so only when both sides agree on which one is there.
  ASSERT_EQ(frame.has_value(), expected.has_value());
  if (expected) {
    EXPECT_EQ(frame->tag, expected->tag);
    EXPECT_EQ(frame->payload, expected->payload);
  } else {
    EXPECT_EQ(frame.error(), expected.error());
  }
  // One read may begin just before the deadline.
  EXPECT_LE(devices.clock.elapsed(), GetParam().deadline + 500ms);
}

// Parentheses pick count copies of value; braces would be taken as a list of two bytes.
Bytes bytes(std::size_t count, std::uint8_t value) { return Bytes(count, value); }

// The bytes of reserved_word_discarded show the layout: FF 0F, two ignored bytes, tag 02 00 (2),
// length 01 00 00 00 (1), payload 11, with numbers low byte first. Silence before both sync bytes
// is TimedOut; silence of over 500 ms after them is Broken, so a gap of 400 ms passes and one of
// 600 ms does not. The deadline gives TimedOut even inside a frame. Ten payload bytes after the
// ten header bytes take at most 20 * 499 = 9980 ms, just under the 10 s allowed.
INSTANTIATE_TEST_SUITE_P(
    Streams, ReadStatusFrameTest,
    testing::Values(
        FrameCase{"status_report", {{0ms, report(0x21)}}, Frame{0, {0x21}}},
        FrameCase{"tag_kept", {{0ms, frame_bytes({0x10}, 0xBEEF)}}, Frame{0xBEEF, {0x10}}},
        FrameCase{"reserved_word_discarded",
                  {{0ms, Bytes{0xFF, 0x0F, 0xAB, 0xCD, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x11}}},
                  Frame{2, {0x11}}},
        FrameCase{"length_0", {{0ms, frame_bytes({})}}, Frame{0, {}}},
        FrameCase{"length_2", {{0ms, frame_bytes({0x21, 0x22})}}, Frame{0, {0x21, 0x22}}},
        FrameCase{"largest_accepted",
                  {{0ms, frame_bytes(bytes(device::kMaxFramePayload, 0xAA))}},
                  Frame{0, bytes(device::kMaxFramePayload, 0xAA)}},
        FrameCase{"garbage_before", {{0ms, Bytes{0x00, 0x0F, 0x55} + report(0x10)}}, Frame{0, {0x10}}},
        FrameCase{"stray_handshake_skipped",
                  {{0ms, Bytes{0xFF, 0x55, 0xFF, 0x55} + report(0x21)}},
                  Frame{0, {0x21}}},
        FrameCase{"wrong_second_sync_consumed", {{0ms, Bytes{0xFF, 0x00} + report(0x21)}}, Frame{0, {0x21}}},
        // The second 0xFF is taken as the wrong second sync byte, so the
        // first frame is lost and the hunt finds the next one.
        FrameCase{
            "ff_ff_0f_not_recognised", {{0ms, Bytes{0xFF} + report(0x21) + report(0x10)}}, Frame{0, {0x10}}},
        // Its payload is never read: the hunt resumes right after the header.
        FrameCase{
            "huge_length_dropped", {{0ms, frame_bytes({}, 0, 0xFFFFFFFF) + report(0x21)}}, Frame{0, {0x21}}},
        FrameCase{"just_over_the_maximum_dropped",
                  {{0ms, frame_bytes({}, 0, device::kMaxFramePayload + 1) + report(0x21)}},
                  Frame{0, {0x21}}},
        FrameCase{"once_64_kib_now_dropped",
                  {{0ms, frame_bytes({}, 0, 64 * 1024) + report(0x21)}},
                  Frame{0, {0x21}}},
        // Each byte within the byte time-out of the one before, but the
        // frame is not whole by its deadline.
        FrameCase{"dripping_frame_cut_at_the_deadline",
                  dripped(frame_bytes(bytes(device::kMaxFramePayload, 0xAA)), 0ms, 499ms),
                  std::unexpected(FrameMiss::TimedOut), 10s},
        FrameCase{"dripping_frame_whole_before_the_deadline",
                  dripped(frame_bytes(bytes(10, 0xAA)), 0ms, 499ms), Frame{0, bytes(10, 0xAA)}, 10s},
        FrameCase{"slow_bytes_within_the_byte_timeout",
                  {{0ms, Bytes{0xFF, 0x0F, 0, 0, 0, 0}}, {400ms, Bytes{1, 0, 0, 0}}, {800ms, Bytes{0x20}}},
                  Frame{0, {0x20}}},
        FrameCase{"idle", {}, std::unexpected(FrameMiss::TimedOut)},
        FrameCase{"garbage_only", {{0ms, Bytes{0x01, 0x02, 0x0F}}}, std::unexpected(FrameMiss::TimedOut)},
        FrameCase{"sync_too_late", {{600ms, report(0x21)}}, std::unexpected(FrameMiss::TimedOut)},
        FrameCase{"header_cut", {{0ms, Bytes{0xFF, 0x0F, 0x00, 0x00}}}, std::unexpected(FrameMiss::Broken)},
        FrameCase{
            "payload_cut", {{0ms, frame_bytes({}, 0, 3) + Bytes{0x01}}}, std::unexpected(FrameMiss::Broken)},
        FrameCase{"gap_inside_the_frame",
                  {{0ms, frame_bytes({}, 0, 1)}, {600ms, Bytes{0x21}}},
                  std::unexpected(FrameMiss::Broken)}),
    [](const auto& info) { return std::string(info.param.name); });

// With 180 s left, a silent port still gives control back after one read of 500 ms. The elapsed
// time is exact, so neither the open nor the 250 ms argument adds to it here.
TEST(ReadStatusFrame, IdlePortCostsOneByteTimeout) {
  test::ScriptedDevices devices;
  auto port = devices.serial.open("ttyACM0", {});
  ASSERT_TRUE(port);
  EXPECT_FALSE(device::read_status_frame(**port, devices.clock, 250ms, devices.clock.now() + 180s));
  EXPECT_EQ(devices.clock.elapsed(), 500ms);
  EXPECT_EQ(devices.line.reads, 1);
}

// The open still succeeds; the loss shows at the first read. It must be told apart from silence,
// which is TimedOut, and the single read proves that the call does not try again.
TEST(ReadStatusFrame, FailedPortEndsTheCallAtOnce) {
  test::ScriptedDevices devices;
  devices.line.vanishes_at = 0ms;
  auto port = devices.serial.open("ttyACM0", {});
  ASSERT_TRUE(port);
  auto frame = device::read_status_frame(**port, devices.clock, 250ms, devices.clock.now() + 180s);
  ASSERT_FALSE(frame);
  EXPECT_EQ(frame.error(), FrameMiss::PortFailed);
  EXPECT_EQ(devices.line.reads, 1);
}

// Wherever the device leaves (before a frame, after its first sync byte, in
// its header), the call ends at once and says so.
TEST(ReadStatusFrame, PortWhoseDeviceLeftIsPortGone) {
  for (const auto& sent : {Bytes{}, Bytes{0xFF}, Bytes{0xFF, 0x0F, 0x00}}) {
    test::ScriptedDevices devices;
    // Scheduled at 0 ms, ahead of the loss at 1 ms, so each round stops at a different stage of
    // the hunt.
    devices.send(0ms, sent);
    devices.line.vanishes_at = 1ms;
    // This reason is what turns the miss into PortGone; the test above leaves it unset and gets
    // PortFailed.
    devices.line.vanished_as = device::SerialFailure::NoSuchPort;
    auto port = devices.serial.open("ttyACM0", {});
    ASSERT_TRUE(port);
    // Moves past the loss only after the open, so that the port opens normally and is already gone
    // when the reading starts.
    devices.clock.advance_to(test::ManualClock::time_point{} + 1ms);
    auto frame = device::read_status_frame(**port, devices.clock, 250ms, devices.clock.now() + 180s);
    ASSERT_FALSE(frame) << sent.size() << " bytes before";
    EXPECT_EQ(frame.error(), FrameMiss::PortGone) << sent.size() << " bytes before";
    // The deadline is 180 s away, so a call that kept polling the gone port would soon pass three
    // reads.
    EXPECT_LE(devices.line.reads, 3) << sent.size() << " bytes before";
  }
}

}  // namespace
}  // namespace kelo
