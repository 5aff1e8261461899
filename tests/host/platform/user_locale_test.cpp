/*
 * Checks how the POSIX locale variables become a name such as "it-IT". The first variable that is
 * set and not empty decides alone, in the order of the parameters. Its encoding and modifier are
 * cut off and the underscore becomes a hyphen.
 */
#include <gtest/gtest.h>

#include "host/platform/user_locale.h"

namespace kelo {
namespace {

struct LocaleCase {
  // Null stands for a variable that is not set; an empty one counts the same.
  const char* lc_all;
  const char* lc_messages;
  const char* lang;
  std::optional<std::string> expected;
};

class PosixLocale : public testing::TestWithParam<LocaleCase> {};

TEST_P(PosixLocale, IsWrittenLikeAWindowsLocaleName) {
  // With "", "" and "en_GB.UTF-8@euro" the first two are passed over, and the third is cut at the
  // dot to en_GB and gives "en-GB". With "C" and "it_IT" the answer is none: "C" has decided, and
  // the search does not go on to the next variable.
  const auto& c = GetParam();
  EXPECT_EQ(host::locale_name_from_posix(c.lc_all, c.lc_messages, c.lang), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PosixLocale,
                         testing::Values(LocaleCase{"it_IT.UTF-8", nullptr, nullptr, "it-IT"},
                                         LocaleCase{nullptr, nullptr, "de_CH", "de-CH"},
                                         LocaleCase{nullptr, "it_CH.utf8", "en_US.UTF-8", "it-CH"},
                                         LocaleCase{"", "", "en_GB.UTF-8@euro", "en-GB"},
                                         LocaleCase{"fr_FR@euro", "it_IT", "en_US", "fr-FR"},
                                         LocaleCase{"it", nullptr, nullptr, "it"},
                                         LocaleCase{"C", "it_IT", nullptr, std::nullopt},
                                         LocaleCase{"POSIX", nullptr, nullptr, std::nullopt},
                                         LocaleCase{"C.UTF-8", nullptr, nullptr, std::nullopt},
                                         LocaleCase{nullptr, nullptr, nullptr, std::nullopt},
                                         // Not a name: answered as none, never passed on.
                                         LocaleCase{nullptr, nullptr, "it_IT\xff", std::nullopt},
                                         LocaleCase{"\xc3\xa9_FR.UTF-8", nullptr, nullptr, std::nullopt},
                                         LocaleCase{"it IT", nullptr, nullptr, std::nullopt},
                                         LocaleCase{"it_IT\".UTF-8", nullptr, nullptr, std::nullopt}));

}  // namespace
}  // namespace kelo
