/*
 * Runs command lines through parse_arguments and checks the CliOptions or the error text that
 * comes back. One test covers the empty command line; the others take their cases from two tables,
 * one of command lines that must parse to given options and one of command lines that must be
 * refused. Each case parses its own arguments through the local parse helper, so no state passes
 * between them.
 */
#include "cli/options/arguments.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelo::cli {
namespace {

std::expected<CliOptions, std::string> parse(std::vector<std::string> arguments) {
  return parse_arguments(arguments);
}

TEST(Arguments, NoneResetTheFirstControllerAfterAsking) {
  const auto options = parse({});
  // Stops the test on an error, because reading options through -> when it holds no value is
  // undefined. The error() in the message is evaluated only when the assertion fails.
  ASSERT_TRUE(options) << options.error();
  EXPECT_FALSE(options->all || options->list || options->diagnose || options->yes || options->json ||
               options->help);
  EXPECT_FALSE(options->port);
  EXPECT_FALSE(options->resource_dir);
}

// Fields that a row leaves out of expected keep their defaults, so {"--list"} with {.list = true}
// also checks that all, yes, json and the others stay unset.
struct Accepted {
  std::vector<std::string> arguments;
  CliOptions expected;
};

class ArgumentsAccept : public testing::TestWithParam<Accepted> {};

TEST_P(ArgumentsAccept, AsTheyAreWritten) {
  const auto options = parse(GetParam().arguments);
  ASSERT_TRUE(options) << options.error();
  const CliOptions& expected = GetParam().expected;
  // Compared field by field: a field added to CliOptions goes unchecked until it has a line here.
  EXPECT_EQ(options->all, expected.all);
  EXPECT_EQ(options->list, expected.list);
  EXPECT_EQ(options->diagnose, expected.diagnose);
  EXPECT_EQ(options->yes, expected.yes);
  EXPECT_EQ(options->json, expected.json);
  EXPECT_EQ(options->help, expected.help);
  EXPECT_EQ(options->port, expected.port);
  EXPECT_EQ(options->resource_dir, expected.resource_dir);
  EXPECT_EQ(options->watch, expected.watch);
  EXPECT_EQ(options->report, expected.report);
}

// A value may follow its option as the next argument or after an equals sign; both forms fill the
// same field. The designated initializers must keep the order in which CliOptions declares its
// fields.
INSTANTIATE_TEST_SUITE_P(
    Forms, ArgumentsAccept,
    testing::Values(Accepted{{"--port", "/dev/ttyACM2", "--yes"}, {.yes = true, .port = "/dev/ttyACM2"}},
                    Accepted{{"--port=COM7", "-y", "--json"}, {.yes = true, .json = true, .port = "COM7"}},
                    Accepted{{"--all", "--yes", "--resources", "/opt/kelo"},
                             {.all = true, .yes = true, .resource_dir = "/opt/kelo"}},
                    Accepted{{"--resources=res", "--all"}, {.all = true, .resource_dir = "res"}},
                    Accepted{{"--list"}, {.list = true}},
                    Accepted{{"--list", "--json"}, {.list = true, .json = true}},
                    Accepted{{"--diagnose"}, {.diagnose = true}},
                    Accepted{{"--json", "--diagnose"}, {.diagnose = true, .json = true}},
                    Accepted{{"-h"}, {.help = true}},
                    Accepted{{"--help", "--all"}, {.all = true, .help = true}},
                    Accepted{{"--watch", "--yes", "--report", "line.jsonl"},
                             {.watch = true, .yes = true, .report = "line.jsonl"}},
                    Accepted{{"--all", "--report=r.jsonl"}, {.all = true, .report = "r.jsonl"}}));

class ArgumentsRefuse : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ArgumentsRefuse, WithAMessage) {
  const auto options = parse(GetParam());
  ASSERT_FALSE(options);
  EXPECT_FALSE(options.error().empty());
}

// Refused are an option without its value, where --port= counts as none; a value given to a flag,
// as in --yes=no; unknown options and bare words; and options that exclude each other. --list goes
// with --json in the table above, but not with --report.
INSTANTIATE_TEST_SUITE_P(
    Wrong, ArgumentsRefuse,
    testing::Values(
        std::vector<std::string>{"--port"}, std::vector<std::string>{"--port="},
        std::vector<std::string>{"--resources"}, std::vector<std::string>{"--all", "--port", "COM3"},
        std::vector<std::string>{"--list", "--all"}, std::vector<std::string>{"--list", "--port", "x"},
        std::vector<std::string>{"--yes=no"}, std::vector<std::string>{"--frobnicate"},
        std::vector<std::string>{"/dev/ttyACM0"}, std::vector<std::string>{"-x"},
        std::vector<std::string>{"--watch", "--all"}, std::vector<std::string>{"--watch", "--port", "COM3"},
        std::vector<std::string>{"--list", "--watch"}, std::vector<std::string>{"--report"},
        std::vector<std::string>{"--list", "--report", "r"}, std::vector<std::string>{"--watch=1"},
        std::vector<std::string>{"--diagnose", "--list"}, std::vector<std::string>{"--diagnose", "--all"},
        std::vector<std::string>{"--port", "COM3", "--diagnose"},
        std::vector<std::string>{"--diagnose", "--yes"},
        std::vector<std::string>{"--diagnose", "--resources", "res"},
        std::vector<std::string>{"--diagnose", "--watch"},
        std::vector<std::string>{"--diagnose", "--report", "r"},
        std::vector<std::string>{"--diagnose=text"}));

}  // namespace
}  // namespace kelo::cli
