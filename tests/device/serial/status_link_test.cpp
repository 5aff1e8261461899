/*
 * Runs open_status_link against a scripted port on a virtual clock: it waits for the port, opens
 * it, hunts for the device's two-byte greeting, sends the same two bytes back and hands the open
 * port to the caller. One window of 3 s, counted from the call, covers the waiting and the hunt
 * together. The tests set up the port's behaviour before calling open(), then check the result,
 * the time spent, the bytes written and that a failed try leaves no port open.
 */
#include <gtest/gtest.h>

#include "device/serial/status_frame.h"
#include "device/serial/status_link.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_devices.h"

namespace kelo {
namespace {

using device::DeviceError;
using test::Bytes;
using test::operator+;
using namespace std::chrono_literals;

// Serves both ways: tests send it as the device's greeting and expect it in line.written as the
// host's reply.
const Bytes kAnswer{0xFF, 0x55};

class StatusLinkTest : public testing::Test {
 protected:
  // Runs the coroutine to its end on the virtual clock. The port belongs to the returned pointer,
  // so a test that drops the result closes the port.
  std::expected<std::unique_ptr<device::SerialPort>, DeviceError> open() {
    return test::run_task(device::open_status_link(devices.services, device::kHandshakeWindow));
  }
  // A time-out must come once the window has passed, and at most one byte
  // time-out later.
  void expect_timeout_after_window(
      const std::expected<std::unique_ptr<device::SerialPort>, DeviceError>& link) {
    // A fatal failure here leaves only this helper; the test that called it carries on.
    ASSERT_FALSE(link);
    EXPECT_EQ(link.error(), DeviceError::Timeout);
    EXPECT_GE(devices.clock.elapsed(), 3000ms);
    EXPECT_LE(devices.clock.elapsed(), 3500ms);
    EXPECT_EQ(devices.serial.open_ports, 0);
    // Nothing may be written unless a complete pair was seen.
    EXPECT_TRUE(devices.line.written.empty());
  }

  test::ScriptedDevices devices;
};

struct HandshakeCase {
  const char* name;
  Bytes stream;
  bool answered;
};

// Failures name the case, not its bytes.
void PrintTo(const HandshakeCase& c, std::ostream* out) { *out << c.name; }

// StatusLinkTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class HandshakeTest : public StatusLinkTest, public testing::WithParamInterface<HandshakeCase> {};

TEST_P(HandshakeTest, AnswersTheFirstCompletePairOnly) {
  devices.send(10ms, GetParam().stream);
  auto link = open();
  if (GetParam().answered) {
    // The message is built only when the assertion fails, so error() is not called on a link that
    // holds a port.
    ASSERT_TRUE(link) << device::to_string(link.error());
    // Holds for the "repeated" case too: three pairs come in, one reply goes out.
    EXPECT_EQ(devices.line.written, kAnswer);
    EXPECT_EQ(devices.serial.open_ports, 1);
    link->reset();
    EXPECT_EQ(devices.serial.open_ports, 0);
  } else {
    expect_timeout_after_window(link);
  }
}

// A byte after 0xFF that is not 0x55 is consumed with it. FF 00 FF 55 therefore drops FF 00 and
// matches the rest, while in FF FF 55 the second FF is used up and the 55 left alone matches
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Streams, HandshakeTest,
    testing::Values(HandshakeCase{"pair", {0xFF, 0x55}, true},
                    HandshakeCase{"garbage_first", {0x00, 0x13, 0x55, 0xFF, 0x55}, true},
                    HandshakeCase{"wrong_second_byte_consumed", {0xFF, 0x00, 0xFF, 0x55}, true},
                    HandshakeCase{"repeated", {0xFF, 0x55, 0xFF, 0x55, 0xFF, 0x55}, true},
                    HandshakeCase{"ff_ff_55_is_none", {0xFF, 0xFF, 0x55}, false},
                    HandshakeCase{"reversed", {0x55, 0xFF}, false},
                    HandshakeCase{"first_half_only", {0xFF}, false}, HandshakeCase{"silence", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatusLinkTest, OpensAt9600WithDtrRaisedAfterwards) {
  devices.send(10ms, kAnswer);
  auto link = open();
  ASSERT_TRUE(link);
  ASSERT_EQ(devices.serial.settings_seen.size(), 1u);
  const auto& settings = devices.serial.settings_seen.front();
  EXPECT_EQ(settings.baud_rate, 9600u);
  // DTR is off in the settings of the open and on in the line afterwards, so raising it is a step
  // of its own, which the next test lets fail.
  EXPECT_FALSE(settings.dtr);
  EXPECT_FALSE(settings.rts);
  EXPECT_EQ(settings.timeout, 500ms);
  EXPECT_TRUE(devices.line.dtr);
}

TEST_F(StatusLinkTest, RefusedDtrIsIgnored) {
  devices.line.dtr_fails = true;
  devices.send(10ms, kAnswer);
  EXPECT_TRUE(open());
}

TEST_F(StatusLinkTest, LaterHandshakesAreFrameTrafficThatTheFrameHuntSkips) {
  devices.send(10ms, Bytes{0xFF, 0x55, 0xFF, 0x55, 0xFF, 0x55} + test::report(0x21));
  auto link = open();
  ASSERT_TRUE(link);
  EXPECT_EQ(devices.line.written, kAnswer);
  // Reads on from the same port. The open consumed only the first pair, so the hunt must pass two
  // more before it reaches the report.
  auto frame = device::read_status_frame(**link, devices.clock, 250ms, devices.clock.now() + 180s);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->payload, Bytes{0x21});
}

TEST_F(StatusLinkTest, UnwritableAnswerClosesThePort) {
  devices.line.write_fails = true;
  devices.send(10ms, kAnswer);
  auto link = open();
  ASSERT_FALSE(link);
  EXPECT_EQ(link.error(), DeviceError::CommunicationError);
  EXPECT_EQ(devices.serial.open_ports, 0);
}

TEST_F(StatusLinkTest, GarbageThatNeverHoldsTheHandshakeEndsWithTheWindow) {
  // Bytes come every 10 ms up to 3990 ms, past the end of the window, and each 0xFF is followed by
  // 0x00. No read runs into its byte time-out, so the window has to be checked while bytes keep
  // coming.
  for (int i = 0; i < 400; ++i) devices.send(i * 10ms, {static_cast<std::uint8_t>(i % 2 ? 0xFF : 0x00)});
  expect_timeout_after_window(open());
}

TEST_F(StatusLinkTest, PortThatAppearsLateIsWaitedFor) {
  devices.serial.appears_at = 1000ms;
  devices.send(1200ms, kAnswer);
  EXPECT_TRUE(open());
  EXPECT_EQ(devices.serial.opens, 1);
}

TEST_F(StatusLinkTest, TimeSpentWaitingForThePortShortensTheHunt) {
  // Answered if the window counted from the open; not so.
  devices.serial.appears_at = 1000ms;
  // The window ends at 3000 ms and a last read by 3500 ms, both before this greeting. Counted from
  // the open, it would last until 4000 ms and take the greeting in.
  devices.send(3600ms, kAnswer);
  expect_timeout_after_window(open());
}

TEST_F(StatusLinkTest, PortAppearingAfterTheWindowIsOpenedAndClosedUnread) {
  devices.serial.appears_at = 3020ms;
  devices.send(3100ms, kAnswer);
  auto link = open();
  ASSERT_FALSE(link);
  EXPECT_EQ(link.error(), DeviceError::Timeout);
  EXPECT_EQ(devices.serial.opens, 1);
  // A single read could still have caught the greeting at 3100 ms, so the window must be checked
  // before the first read.
  EXPECT_EQ(devices.line.reads, 0);
  EXPECT_EQ(devices.serial.open_ports, 0);
}

struct MissingPortCase {
  const char* name;
  bool listed;  // false: never listed; true: listed but held by another program
};

// Failures name the case, not its bytes.
void PrintTo(const MissingPortCase& c, std::ostream* out) { *out << c.name; }

class MissingPortTest : public StatusLinkTest, public testing::WithParamInterface<MissingPortCase> {};

TEST_P(MissingPortTest, TriesArePacedAndEndWithTheWindow) {
  if (GetParam().listed) {
    devices.serial.held_by_another_program = true;
  } else {
    devices.serial.appears_at = 3600s;
  }
  auto link = open();
  ASSERT_FALSE(link);
  EXPECT_EQ(link.error(), DeviceError::Timeout);
  EXPECT_GE(devices.clock.elapsed(), 3000ms);
  EXPECT_LE(devices.clock.elapsed(), 3000ms + device::kOpenRetryPause);
  // One try per pause, not a spinning loop.
  EXPECT_LE(devices.serial.listings, 3000ms / device::kOpenRetryPause + 2);
  EXPECT_EQ(devices.serial.opens, 0);
}

INSTANTIATE_TEST_SUITE_P(Ports, MissingPortTest,
                         testing::Values(MissingPortCase{"never_listed", false},
                                         MissingPortCase{"held_by_another_program", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A pulled cable: the port is closed at once and the caller told, so that it
// can look for the controller again rather than wait out the window.
TEST_F(StatusLinkTest, PortWhoseDeviceLeavesDuringTheHuntIsDisconnectedAtOnce) {
  // The 0xFF leaves the hunt waiting for the second byte of a pair when the port goes.
  devices.send(100ms, Bytes{0x00, 0xFF});
  devices.line.vanishes_at = 1000ms;
  // With this reason the hunt ends as Disconnected; the next test leaves it unset, and there the
  // window runs out as a Timeout.
  devices.line.vanished_as = device::SerialFailure::NoSuchPort;
  auto link = open();
  ASSERT_FALSE(link);
  EXPECT_EQ(link.error(), DeviceError::Disconnected);
  EXPECT_LE(devices.clock.elapsed(), 1000ms + 500ms);
  EXPECT_EQ(devices.serial.open_ports, 0);
  EXPECT_TRUE(devices.line.written.empty());
}

TEST_F(StatusLinkTest, PortVanishingDuringTheHuntDoesNotSpin) {
  devices.line.vanishes_at = 1000ms;
  devices.line.read_budget = 50;
  expect_timeout_after_window(open());
  // Two silent reads of 500 ms fill the first second. That leaves eight for the two seconds after
  // the loss, so failed reads have to be spaced out.
  EXPECT_LE(devices.line.reads, 10);
}

}  // namespace
}  // namespace kelo
