#include <gtest/gtest.h>

#include "cli/road/controller_scope.h"
#include "cli/road/road_events.h"
#include "tests/cli/recording_reporter.h"

namespace kelo::cli {
namespace {

struct ScopeCase {
  const char* scope_name;
  BusScope scope;
  std::optional<std::string> path;
  bool admitted;
};

class BusScopes : public testing::TestWithParam<ScopeCase> {};

TEST_P(BusScopes, AdmitTheirOwnPlaceOnly) {
  EXPECT_EQ(GetParam().scope.admits(GetParam().path), GetParam().admitted) << GetParam().scope_name;
}

// "1-2.1" is a device behind a hub at "1-2" and must be refused, so the whole path has to match
// and not just its beginning.
INSTANTIATE_TEST_SUITE_P(Places, BusScopes,
                         testing::Values(ScopeCase{"everything", BusScope::everything(), "1-2", true},
                                         ScopeCase{"everything", BusScope::everything(), std::nullopt, true},
                                         ScopeCase{"at 1-2", BusScope::at("1-2"), "1-2", true},
                                         ScopeCase{"at 1-2", BusScope::at("1-2"), "1-2.1", false},
                                         ScopeCase{"at 1-2", BusScope::at("1-2"), "1-3", false},
                                         ScopeCase{"at 1-2", BusScope::at("1-2"), std::nullopt, false},
                                         ScopeCase{"unplaced", BusScope::unplaced(), std::nullopt, true},
                                         ScopeCase{"unplaced", BusScope::unplaced(), "1-2", false}));

TEST(ControllerScopes, AControllerWithoutAPlaceTakesAnyUsbDevice) {
  // The halves differ here: the serial side still insists on a missing path, while the USB side
  // admits both a known and a missing one. With a known place both halves insist on it.
  const auto alone = ControllerScope::unplaced();
  EXPECT_TRUE(alone.serial.admits(std::nullopt));
  EXPECT_FALSE(alone.serial.admits("1-2"));
  EXPECT_TRUE(alone.usb.admits("1-2"));
  EXPECT_TRUE(alone.usb.admits(std::nullopt));
  const auto placed = ControllerScope::at("1-2");
  EXPECT_TRUE(placed.serial.admits("1-2") && placed.usb.admits("1-2"));
  EXPECT_FALSE(placed.serial.admits("1-3") || placed.usb.admits("1-3"));
}

struct ProgressCase {
  const char* what;
  std::vector<device::FlashProgress> told;
  std::vector<double> shown;
};

class WriteProgress : public testing::TestWithParam<ProgressCase> {};

// The bar follows the written blocks only, as a fraction of the image.
TEST_P(WriteProgress, FollowsTheWrittenBlocks) {
  test::RecordingReporter reporter;
  StopSwitch stop;
  std::vector<double> shown;
  RoadEvents events(reporter, "", stop, nullptr, [&](double fraction) { shown.push_back(fraction); });
  for (const auto& progress : GetParam().told) events.flash_progress("setup", progress);
  EXPECT_EQ(shown, GetParam().shown) << GetParam().what;
}

using device::FlashPhase;

INSTANTIATE_TEST_SUITE_P(
    Phases, WriteProgress,
    testing::Values(ProgressCase{"erasing does not move the bar", {{FlashPhase::Erase, 512, 2048, {}}}, {}},
                    ProgressCase{"written blocks do",
                                 {{FlashPhase::Write, 512, 2048, {}}, {FlashPhase::Write, 2048, 2048, {}}},
                                 {0.25, 1.0}},
                    ProgressCase{"reading back and finishing do not",
                                 {{FlashPhase::Verify, 1024, 2048, {}},
                                  {FlashPhase::Finish, 2048, 2048, device::ReadBack::Verified}},
                                 {}},
                    ProgressCase{"an empty image shows nothing", {{FlashPhase::Write, 0, 0, {}}}, {}}));

TEST(ReadBackNotes, AnImageNotReadBackIsSaidSo) {
  test::RecordingReporter reporter;
  StopSwitch stop;
  RoadEvents events(reporter, "", stop, nullptr, nullptr);
  events.flash_progress("setup", {FlashPhase::Finish, 10, 10, device::ReadBack::Verified});
  EXPECT_TRUE(reporter.lines.empty());
  events.flash_progress("setup", {FlashPhase::Finish, 10, 10, device::ReadBack::NotAllowed});
  ASSERT_EQ(reporter.lines.size(), 1u);
  EXPECT_EQ(reporter.lines[0],
            "note setup image " + std::string(device::describe(device::ReadBack::NotAllowed)));
}

}  // namespace
}  // namespace kelo::cli
