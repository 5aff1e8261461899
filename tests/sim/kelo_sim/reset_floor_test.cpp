/*
 * Checks that reset_floor_lines fails when either of its two image files cannot be read, and that
 * the error text contains the path of that file.
 */
#include "sim/kelo_sim/reset_floor.h"

#include <gtest/gtest.h>

#include "tests/support/build_paths.h"

namespace kelo::sim::umockdev {
namespace {

struct UnreadableImage {
  std::string name;
  std::filesystem::path setup;
  std::filesystem::path program;
  std::string named;
};

class ResetFloorRefuses : public testing::TestWithParam<UnreadableImage> {};

TEST_P(ResetFloorRefuses, NamingTheImage) {
  // The search is for the path alone, so the wording around it may change freely.
  const auto& c = GetParam();
  const auto lines = reset_floor_lines(ControllerConfig{}, c.setup, c.program);
  ASSERT_FALSE(lines);
  EXPECT_NE(lines.error().find(c.named), std::string::npos) << lines.error();
}

const std::filesystem::path kShippedFirmware =
    std::filesystem::path(kelo::test::source_dir()) / "resources/firmware";

// One path in each row leads nowhere while the other points into the source tree's firmware
// folder, so the message has to tell the two apart.
INSTANTIATE_TEST_SUITE_P(Table, ResetFloorRefuses,
                         testing::Values(UnreadableImage{"Setup", "no/setup.bin",
                                                         kShippedFirmware / "program.bin", "no/setup.bin"},
                                         UnreadableImage{"Program", kShippedFirmware / "setup.bin",
                                                         "no/program.bin", "no/program.bin"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kelo::sim::umockdev
