/*
 * Checks how long a download may take for its image size, 300 s plus one second for each KiB
 * begun, and how a deadline counts that time down on a manual clock.
 */
#include "device/dfu/download_deadline.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_serial.h"

namespace kelo::device {
namespace {

using namespace std::chrono_literals;

struct AllowanceCase {
  std::uint64_t image_bytes;
  std::chrono::milliseconds allowance;
};

// Names the case by its size in test output, where gtest would otherwise dump the struct's raw
// bytes.
void PrintTo(const AllowanceCase& c, std::ostream* os) { *os << c.image_bytes << " bytes"; }

class DownloadAllowance : public testing::TestWithParam<AllowanceCase> {};

TEST_P(DownloadAllowance, IsTheBaseAndASecondForEveryKiBBegun) {
  EXPECT_EQ(download_allowance(GetParam().image_bytes), GetParam().allowance);
}

// 1024 bytes is one KiB, 1025 begins a second. The largest size begins 4,194,304 KiB; rounding it
// up in 32 bits would wrap.
INSTANTIATE_TEST_SUITE_P(Table, DownloadAllowance,
                         testing::Values(AllowanceCase{1, 301s}, AllowanceCase{1024, 301s},
                                         AllowanceCase{1025, 302s}, AllowanceCase{180 * 1024, 480s},
                                         AllowanceCase{180 * 1024 + 333, 481s},
                                         AllowanceCase{420 * 1024 + 77, 721s},
                                         AllowanceCase{0xFFFFFFFF, 300s + 4'194'304s}));

TEST(DownloadDeadline, PassesAtTheAllowanceAndSaysWhatIsLeft) {
  test::ManualClock clock;
  const DownloadDeadline deadline(clock, 2048);
  EXPECT_EQ(deadline.allowance(), 302s);
  EXPECT_EQ(deadline.left(), 302s);
  // One millisecond short of the 302 s that 2048 bytes get; reaching the allowance exactly already
  // counts as passed.
  clock.sleep(301'999ms);
  EXPECT_FALSE(deadline.passed());
  EXPECT_EQ(deadline.left(), 1ms);
  clock.sleep(1ms);
  EXPECT_TRUE(deadline.passed());
  EXPECT_EQ(deadline.left(), 0ms);
  clock.sleep(1h);
  // Time left stops at zero and does not turn negative.
  EXPECT_EQ(deadline.left(), 0ms);
}

}  // namespace
}  // namespace kelo::device
