/*
 * Checks the search of a driver utility's raw output for the controller's driver file name. Each
 * table row feeds one byte string to listing_names_controller_driver and states whether the name
 * must be found. Together the rows describe a substring search that ignores ASCII case and copes
 * with ill-formed UTF-8.
 */
#include <gtest/gtest.h>

#include "host/drivers/driver_listing.h"

namespace kelo {
namespace {

struct ListingCase {
  const char* what;
  std::string listing;
  bool names_driver;
  // Labels a failing row by its name, since a listing may hold unprintable bytes.
  friend void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.what; }
};

class DriverListing : public testing::TestWithParam<ListingCase> {};

TEST_P(DriverListing, NamesTheControllerDriverOrNot) {
  EXPECT_EQ(host::listing_names_controller_driver(GetParam().listing), GetParam().names_driver);
}

const std::string kListing =
    "Microsoft PnP Utility\r\n\r\n"
    "Published Name:     oem7.inf\r\n"
    "Original Name:      mimsy.inf\r\n"
    "Provider Name:      KELO\r\n"
    "Class Name:         Ports (COM & LPT)\r\n";

// A match may begin inside a longer word, so kelo_mimsy.inf counts, while mimsy.cat does not. The
// lead byte in \xE2\x82 announces three bytes but two are there: the m that follows must stay a
// letter, or the name would lose its start.
INSTANTIATE_TEST_SUITE_P(
    Table, DriverListing,
    testing::Values(ListingCase{"typical listing", kListing, true},
                    ListingCase{"capitals", "Original Name: MIMSY.INF\r\n", true},
                    ListingCase{"mixed case", "Original Name: MiMsY.InF\r\n", true},
                    ListingCase{"end of a longer name", "Original Name: kelo_mimsy.inf\r\n", true},
                    ListingCase{"bare name, nothing else", "mimsy.inf", true},
                    ListingCase{"named twice", "mimsy.inf mimsy.inf", true},
                    ListingCase{"other drivers only", "Original Name: fakepad.inf\r\nmimsy.cat\r\n", false},
                    ListingCase{"name cut short", "Original Name: mimsy.in", false},
                    ListingCase{"empty output", "", false}, ListingCase{"dot missing", "mimsy inf", false},
                    // Ill-formed UTF-8 is replaced, never allowed to swallow the name.
                    ListingCase{"stray bytes around the name", "\xFF\xFEmimsy.inf\xC3", true},
                    ListingCase{"truncated sequence right before", "\xE2\x82mimsy.inf", true},
                    ListingCase{"truncated four-byte sequence right before", "\xF0\x9F\x98MIMSY.INF", true},
                    ListingCase{"ill-formed byte inside the name", "mim\xC3sy.inf", false},
                    ListingCase{"encoded surrogate inside the name", "mimsy\xED\xA0\x80.inf", false},
                    ListingCase{"Latin-1 text around it", "Fournisseur\xA0: KELO \xE9l\xE8ve\r\nmimsy.inf",
                                true},
                    // Full lower-casing: capital I with dot above is "i" plus a combining dot.
                    ListingCase{"capital I with dot above", "M\xC4\xB0MSY.INF", false},
                    ListingCase{"Greek capital mu", "\xCE\x9CIMSY.INF", false},
                    ListingCase{"full-width letters", "\xEF\xBC\xAD\xEF\xBC\xA9MSY.INF", false},
                    ListingCase{"non-ASCII text beside it", "\xC3\x84nderung: MIMSY.INF", true}),
    [](const testing::TestParamInfo<ListingCase>& info) {
      std::string name = info.param.what;
      for (char& c : name) {
        // Labels must still differ after this replacement, because GoogleTest refuses duplicate
        // names. The cast is needed because isalnum is undefined for the negative values a signed
        // char can hold.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace kelo
