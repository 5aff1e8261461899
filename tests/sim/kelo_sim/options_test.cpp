/*
 * Checks how parse_options turns a list of arguments and an optional environment text into Options
 * or into an error message. The tests go through one small helper, which leaves the environment
 * unset unless a test passes a text. Accepted command lines are compared field by field. Refused
 * ones are rows of one parameterized test, which asks only that some message comes back. The
 * naming of flash dump files, which depends on the number of controllers, is checked here as well.
 */
#include "sim/kelo_sim/options.h"

#include <gtest/gtest.h>

namespace kelo::sim::umockdev {
namespace {

std::expected<Options, std::string> parse(std::vector<std::string> arguments,
                                          std::optional<std::string> environment = std::nullopt) {
  return parse_options(arguments, environment);
}

TEST(Options, ProgramFollowsTheSeparatorWithItsOwnOptions) {
  // The first separator ends the simulator's own options. What follows belongs to the program word
  // for word, so "-a" is not refused as an unknown option and the second "--" is passed on as the
  // fourth word.
  const auto options =
      parse({"--scenario", "boot", "--flash-dump", "out.bin", "--", "dfu-util", "-a", "0", "--"});
  ASSERT_TRUE(options) << options.error();
  EXPECT_EQ(options->scenario, "boot");
  EXPECT_EQ(options->flash_dump, std::filesystem::path("out.bin"));
  EXPECT_EQ(options->program, (std::vector<std::string>{"dfu-util", "-a", "0", "--"}));
}

TEST(Options, DefaultsToTheNormalScenarioAtItsOwnPace) {
  const auto options = parse({"--", "true"});
  ASSERT_TRUE(options);
  EXPECT_EQ(options->scenario, "normal");
  EXPECT_EQ(options->time_scale, 1.0);
  EXPECT_FALSE(options->flash_dump);
}

TEST(Options, TimeScaleFromTheEnvironmentUnlessTheOptionGivesOne) {
  EXPECT_EQ(parse({"--", "true"}, "0.25")->time_scale, 0.25);
  // With both present the option wins: 3 from the arguments beats 0.25 from the environment.
  EXPECT_EQ(parse({"--time-scale", "3", "--", "true"}, "0.25")->time_scale, 3.0);
}

TEST(Options, AScenarioListGivesEachControllerItsOwn) {
  const auto options = parse({"--scenario", "normal,stranded,normal", "--", "true"});
  ASSERT_TRUE(options) << options.error();
  EXPECT_EQ(options->scenario_names, (std::vector<std::string>{"normal", "stranded", "normal"}));
  // No --controllers is given here, so the count comes from the length of the list. Names may
  // repeat, and their order is kept.
  EXPECT_EQ(options->controllers, 3);
  // A single name goes with any accepted count and stays a list of one; it is not copied out to
  // two entries.
  EXPECT_EQ(parse({"--scenario", "boot", "--controllers", "2", "--", "true"})->scenario_names,
            std::vector<std::string>{"boot"});
  EXPECT_TRUE(parse({"--scenario", "normal,boot", "--controllers", "2", "--", "true"}));
  // A list of two or more names must match an explicit count exactly: two names pass with 2 and
  // are refused with 3.
  EXPECT_EQ(parse({"--scenario", "normal,boot", "--controllers", "3", "--", "true"}).error(),
            "--controllers 3 but the scenario list has 2 names");
}

TEST(Options, SeveralControllersEachWithAFlashDumpOfItsOwn) {
  const auto options = parse({"--controllers", "3", "--flash-dump", "flash.bin", "--", "true"});
  ASSERT_TRUE(options) << options.error();
  EXPECT_EQ(options->controllers, 3);
  EXPECT_EQ(parse({"--", "true"})->controllers, 1);
  EXPECT_EQ(flash_dump_path("flash.bin", 0, 1), std::filesystem::path("flash.bin"));
  // The index counts from 0 but the suffix from 1, so index 2 of 3 gives "flash.bin.3". With a
  // single controller the path stays as given, without a suffix.
  EXPECT_EQ(flash_dump_path("flash.bin", 0, 3), std::filesystem::path("flash.bin.1"));
  EXPECT_EQ(flash_dump_path("flash.bin", 2, 3), std::filesystem::path("flash.bin.3"));
}

TEST(Options, ListNeedsNoProgram) {
  const auto options = parse({"--list"});
  ASSERT_TRUE(options);
  EXPECT_TRUE(options->list);
}

TEST(Options, PrintFloorTakesBothImagesAndNeedsNoProgram) {
  // The option takes the two words after it, setup image first, and the command line is complete
  // without a separator.
  const auto options = parse({"--scenario", "realistic", "--print-floor", "setup.bin", "program.bin"});
  ASSERT_TRUE(options) << options.error();
  ASSERT_TRUE(options->print_floor);
  EXPECT_EQ(options->print_floor->setup, std::filesystem::path("setup.bin"));
  EXPECT_EQ(options->print_floor->program, std::filesystem::path("program.bin"));
  EXPECT_TRUE(options->program.empty());
}

struct Refused {
  std::vector<std::string> arguments;
  std::optional<std::string> environment;
};

class OptionsRefuse : public testing::TestWithParam<Refused> {};

TEST_P(OptionsRefuse, WithAMessage) {
  const auto options = parse(GetParam().arguments, GetParam().environment);
  ASSERT_FALSE(options);
  EXPECT_FALSE(options.error().empty());
}

// Each row breaks one rule: a program must follow the separator, an option needs all its values,
// the time scale must be a positive number, and the controller count must be in range. "2x" shows
// that a number followed by other characters is refused, and "-1" that the environment's scale is
// checked too.
INSTANTIATE_TEST_SUITE_P(Arguments, OptionsRefuse,
                         testing::Values(Refused{{}, {}}, Refused{{"--scenario", "boot"}, {}},
                                         Refused{{
                                                     "--",
                                                 },
                                                 {}},
                                         Refused{{"--scenario"}, {}},
                                         Refused{{"--print-floor", "setup.bin"}, {}},
                                         Refused{{"--time-scale", "0", "--", "true"}, {}},
                                         Refused{{"--time-scale", "fast", "--", "true"}, {}},
                                         Refused{{"--time-scale", "nan", "--", "true"}, {}},
                                         Refused{{"--", "true"}, "-1"},
                                         Refused{{"--controllers", "0", "--", "true"}, {}},
                                         Refused{{"--controllers", "17", "--", "true"}, {}},
                                         Refused{{"--controllers", "2x", "--", "true"}, {}},
                                         Refused{{"--frobnicate", "--", "true"}, {}}, Refused{{"true"}, {}}));

}  // namespace
}  // namespace kelo::sim::umockdev
