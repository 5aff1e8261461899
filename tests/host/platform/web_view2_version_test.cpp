// The WebView2 Runtime's version from its registry values: the machine's,
// then the user's; "0.0.0.0" or empty is no runtime, and a read that
// failed is told only when no other names a version.
#include "host/platform/web_view2_version.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelo::host {
namespace {

// A read has three outcomes: kAbsent for a value that is not there, value() for text that was
// read, and failed() for a read that went wrong, with its cause. Absent and failed must stay
// apart, since two absent reads give "no runtime" while a failure next to an absent read gives an
// error.
const RegistryText kAbsent = std::nullopt;
RegistryText value(const char* text) { return std::optional<std::string>(text); }
RegistryText failed(const char* cause) { return std::unexpected(std::string(cause)); }

struct VersionCase {
  const char* name;
  std::vector<RegistryText> reads;
  // Holds a version, std::nullopt when no runtime is named, or the cause of a failed read.
  std::expected<std::optional<std::string>, std::string> expected;
};

class WebView2Version : public testing::TestWithParam<VersionCase> {};

TEST_P(WebView2Version, FirstThatNamesOne) {
  EXPECT_EQ(web_view2_version_from(GetParam().reads), GetParam().expected);
}

// The final lambda puts each case's name into the test's name, so a new name must be unique and
// use only characters gtest allows there. Two failures report the first cause, HKLM's, not the
// last.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebView2Version,
    testing::Values(
        VersionCase{"ForTheMachine", {value("120.0.2210.91"), value("119.0.1.2")}, "120.0.2210.91"},
        VersionCase{"ForTheUser", {kAbsent, value("119.0.1.2")}, "119.0.1.2"},
        VersionCase{"UninstalledForTheMachine", {value("0.0.0.0"), value("119.0.1.2")}, "119.0.1.2"},
        VersionCase{"EmptyForTheMachine", {value(""), kAbsent}, std::nullopt},
        VersionCase{"Nowhere", {kAbsent, kAbsent}, std::nullopt},
        VersionCase{"UninstalledEverywhere", {value("0.0.0.0"), value("0.0.0.0")}, std::nullopt},
        VersionCase{
            "UnreadableForTheMachineButTheUsers", {failed("HKLM: denied"), value("119.0.1.2")}, "119.0.1.2"},
        VersionCase{"UnreadableAndNoneElse",
                    {failed("HKLM: denied"), kAbsent},
                    std::unexpected(std::string("HKLM: denied"))},
        VersionCase{"FirstCauseOfTwo",
                    {failed("HKLM: denied"), failed("HKCU: denied")},
                    std::unexpected(std::string("HKLM: denied"))}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelo::host
