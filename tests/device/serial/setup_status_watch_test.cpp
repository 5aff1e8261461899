#include <gtest/gtest.h>

#include "device/serial/setup_status_watch.h"
#include "tests/support/recording_events.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_devices.h"

namespace kelo {
namespace {

using device::DeviceError;
using test::Bytes;
using test::operator+;
using test::dripped;
using test::frame_bytes;
using test::report;
using namespace std::chrono_literals;

using Line = std::vector<test::TimedBytes>;

Line operator+(Line left, const Line& right) {
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

struct WatchCase {
  const char* name;
  Line line;
  std::vector<std::string> statuses;
  // Success, or the moment of the Timeout: at least this late, and at most
  // one second later (one frame read takes at most one byte time-out).
  std::optional<std::chrono::milliseconds> timeout_after;
};

// Failures name the case, not its bytes.
void PrintTo(const WatchCase& c, std::ostream* out) { *out << c.name; }

class WatchTest : public testing::TestWithParam<WatchCase> {
 protected:
  // Must stay declared before events, which is constructed from its clock; members are initialised
  // in declaration order.
  test::ScriptedDevices devices;
  test::RecordingEvents events{devices.clock};
};

TEST_P(WatchTest, EmitsEachReport) {
  // Everything is queued before the watch starts, because run_task does not return until the watch
  // has ended.
  for (const auto& chunk : GetParam().line) devices.send(chunk.at, chunk.bytes);
  auto port = devices.serial.open("ttyACM0", {});
  ASSERT_TRUE(port);

  auto watched = test::run_task(device::watch_setup_status(devices.services, *port, events));

  EXPECT_EQ(events.statuses(), GetParam().statuses);
  if (auto limit = GetParam().timeout_after) {
    ASSERT_FALSE(watched);
    EXPECT_EQ(watched.error(), DeviceError::Timeout);
    // Strictly later than the limit: a watch that stopped exactly on it, or before, would fail.
    // With a report at 10 s the limit is 190 s, so the end must fall after 190 s and no later than
    // 191 s.
    EXPECT_GT(devices.clock.elapsed(), *limit);
    EXPECT_LE(devices.clock.elapsed(), *limit + 1s);
  } else {
    EXPECT_TRUE(watched);
  }
  EXPECT_EQ(devices.serial.open_ports, 1);  // the watch leaves the port to its caller
}

INSTANTIATE_TEST_SUITE_P(
    Streams, WatchTest,
    testing::Values(
        WatchCase{
            "setup_runs_through",
            {{100ms, report(0x10)}, {200ms, report(0x11)}, {300ms, report(0x20)}, {400ms, report(0x21)}},
            {"CryptochipInitStart", "CryptochipInitSuccess", "MemoryInitStart", "MemoryInitSuccess"},
            {}},
        WatchCase{"error_and_late_statuses_do_not_end_it",
                  {{0ms, report(0x02) + report(0x12) + report(0x22) + report(0x30) + report(0x31) +
                             report(0x32) + report(0x80) + report(0x01) + report(0x21)}},
                  {"Error", "CryptochipInitError", "MemoryInitError", "FirmwareInstallStart",
                   "FirmwareInstallSuccess", "FirmwareInstallError", "InitComplete", "Success",
                   "MemoryInitSuccess"},
                  {}},
        WatchCase{"unlisted_byte_is_unknown",
                  {{0ms, report(0x05) + report(0x00) + report(0xFF) + report(0x21)}},
                  {"Unknown", "Unknown", "Unknown", "MemoryInitSuccess"},
                  {}},
        WatchCase{"other_lengths_are_not_reports",
                  {{0ms, frame_bytes({}) + frame_bytes({0x21, 0x21}) + report(0x21)}},
                  {"MemoryInitSuccess"},
                  {}},
        WatchCase{"garbage_and_broken_frames_skipped",
                  {{0ms, Bytes{0x00, 0xFF, 0x00, 0x0F} + frame_bytes({}, 0, 1)},
                   {2s, Bytes{0x10, 0x55} + report(0x20) + Bytes{0xFF} + report(0x21) + report(0x21)}},
                  {"MemoryInitStart", "MemoryInitSuccess"},
                  {}},
        WatchCase{
            "stops_at_memory_init_success", {{0ms, report(0x21) + report(0x10)}}, {"MemoryInitSuccess"}, {}},
        WatchCase{"unknown_renews_the_window",
                  {{150s, report(0x05)}, {300s, report(0x21)}},
                  {"Unknown", "MemoryInitSuccess"},
                  {}},
        WatchCase{"silence", {}, {}, 180s},
        WatchCase{"memory_init_error_then_silence", {{10s, report(0x22)}}, {"MemoryInitError"}, 190s},
        WatchCase{"other_lengths_do_not_renew",
                  {{10s, report(0x22)}, {100s, frame_bytes({})}, {150s, frame_bytes({0x10, 0x11})}},
                  {"MemoryInitError"},
                  190s},
        WatchCase{"report_after_the_window_is_too_late", {{181s, report(0x21)}}, {}, 180s},
        // A frame whose bytes trickle in, each within the byte time-out of
        // the one before, ends at the window all the same: one that
        // announces 64 KiB (it would take 9 hours), and one of a length
        // still read (200 bytes, 100 s) that starts late in the window.
        WatchCase{"dripping_64_kib_frame_ends_at_the_window",
                  Line{{10s, report(0x22)}} + dripped(frame_bytes(Bytes(64 * 1024, 0x00)), 20s, 499ms),
                  {"MemoryInitError"},
                  190s},
        WatchCase{"dripping_frame_still_read_ends_at_the_window",
                  Line{{10s, report(0x22)}} + dripped(frame_bytes(Bytes(200, 0x00)), 150s, 499ms),
                  {"MemoryInitError"},
                  190s}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WatchEvents, CarryTheStatusNameAsAJsonString) {
  test::ScriptedDevices devices;
  test::RecordingEvents events{devices.clock};
  devices.send(1s, report(0x21));
  auto port = devices.serial.open("ttyACM0", {});
  ASSERT_TRUE(port);
  ASSERT_TRUE(test::run_task(device::watch_setup_status(devices.services, *port, events)));
  ASSERT_EQ(events.events.size(), 1u);
  EXPECT_EQ(events.events[0].name, "install-status");
  // The quotes belong to the payload: it is a complete JSON value, not bare text.
  EXPECT_EQ(events.events[0].payload, R"("MemoryInitSuccess")");
  // Subtracting the clock's zero point turns the recorded time into a duration. It equals the
  // arrival time, so the report is passed on at once and not held until a read times out.
  EXPECT_EQ(events.events[0].at - device::Clock::time_point{}, 1s);
}

// A port that has gone fails every read at once: the watch must wait a byte
// time-out between reads instead of spinning until its window ends.
TEST(WatchVanishingPort, PausesBetweenFailedReadsAndTimesOut) {
  test::ScriptedDevices devices;
  test::RecordingEvents events{devices.clock};
  devices.send(1s, report(0x10));
  // The report at 1 s sets the end of the window to 181 s. The port goes at 5 s, leaving 176 s of
  // failing reads; at one per 500 ms that is 352, which leaves room under the limit of 400 for the
  // reads made before.
  devices.line.vanishes_at = 5s;
  devices.line.read_budget = 1000;
  auto port = devices.serial.open("ttyACM0", {});
  ASSERT_TRUE(port);

  auto watched = test::run_task(device::watch_setup_status(devices.services, *port, events));

  ASSERT_FALSE(watched);
  // Losing the port is not reported as Disconnected here: the watch keeps trying and ends with the
  // same Timeout as a silent line.
  EXPECT_EQ(watched.error(), DeviceError::Timeout);
  EXPECT_EQ(events.statuses(), std::vector<std::string>{"CryptochipInitStart"});
  // 1 s for the last report plus the 180 s window: failed reads neither shorten the window nor
  // renew it.
  EXPECT_GT(devices.clock.elapsed(), 181s);
  EXPECT_LE(devices.clock.elapsed(), 182s);
  // About one read per 500 ms of the 176 s after the port went.
  EXPECT_LE(devices.line.reads, 400);
}

}  // namespace
}  // namespace kelo
