// Which progress reports reach the page: at most one per 100 ms of the
// clock, but never without a phase's first report or its completion.
#include <gtest/gtest.h>

#include <vector>

#include "device/dfu/progress_throttle.h"
#include "sim/in_process/virtual_clock.h"

namespace kelo::device {
namespace {

using namespace std::chrono_literals;
using enum FlashPhase;

// Takes the place of the page: it keeps what the throttle lets through, in order and without
// filtering.
class Collected final : public FlashProgressListener {
 public:
  std::vector<FlashProgress> seen;
  void on_progress(const FlashProgress& progress) noexcept override { seen.push_back(progress); }
};

struct Report {
  std::chrono::milliseconds after;  // since the report before
  FlashProgress progress;
  bool passes;
};

struct ThrottleCase {
  const char* name;
  std::vector<Report> reports;
};

class Throttle : public testing::TestWithParam<ThrottleCase> {};

// The clock moves before the report is given, so a report's own gap counts when the throttle
// judges it. Comparing whole lists catches a report wrongly dropped, wrongly passed or out of
// order.
TEST_P(Throttle, PassesOnlyWhatThePageNeeds) {
  sim::VirtualClock clock;
  Collected page;
  ProgressThrottle throttle(page, clock);
  std::vector<FlashProgress> expected;
  for (const auto& report : GetParam().reports) {
    clock.advance(report.after);
    throttle.on_progress(report.progress);
    if (report.passes) expected.push_back(report.progress);
  }
  EXPECT_EQ(page.seen, expected);
}

// The 100 ms count from the last report that passed, not from the last one given. In
// QuickReportsAreDropped the gaps 30, 30 and 40 add up to 100, so the report of 40 passes; 99 ms
// later one is dropped, and 1 ms after that the next passes. RepeatsAreDropped shows that time
// alone is not enough: an equal completion is dropped even after 500 ms.
INSTANTIATE_TEST_SUITE_P(
    Cases, Throttle,
    testing::Values(
        ThrottleCase{"FirstReportPasses", {{0ms, {Write, 10, 100}, true}}},
        ThrottleCase{"QuickReportsAreDropped",
                     {{0ms, {Write, 10, 100}, true},
                      {30ms, {Write, 20, 100}, false},
                      {30ms, {Write, 30, 100}, false},
                      {40ms, {Write, 40, 100}, true},
                      {99ms, {Write, 50, 100}, false},
                      {1ms, {Write, 60, 100}, true}}},
        ThrottleCase{
            "NewPhasePassesAtOnce",
            {{0ms, {Erase, 50, 100}, true}, {1ms, {Write, 2, 100}, true}, {1ms, {Finish, 100, 100}, true}}},
        ThrottleCase{"CompletionPassesAtOnce",
                     {{0ms, {Write, 10, 100}, true}, {5ms, {Write, 100, 100}, true}}},
        ThrottleCase{"RepeatsAreDropped",
                     {{0ms, {Write, 100, 100}, true}, {500ms, {Write, 100, 100}, false}}},
        ThrottleCase{
            "SlowReportsAllPass",
            {{0ms, {Erase, 1, 9}, true}, {150ms, {Erase, 2, 9}, true}, {100ms, {Erase, 3, 9}, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelo::device
