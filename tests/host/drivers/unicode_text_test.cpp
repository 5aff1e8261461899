#include <gtest/gtest.h>

#include "host/drivers/unicode_lowercase.h"
#include "device/utf8_decoding.h"

namespace kelo {
namespace {

struct DecodingCase {
  std::string bytes;
  std::u32string text;
};

class Utf8Decoding : public testing::TestWithParam<DecodingCase> {};

TEST_P(Utf8Decoding, ReplacesEachMaximalIllFormedSubpart) {
  EXPECT_EQ(device::decode_utf8_lossy(GetParam().bytes), GetParam().text);
}

// The examples of the Unicode standard's recommended practice (chapter 3,
// "U+FFFD Substitution of Maximal Subparts") and the edges of each form.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Decoding,
    testing::Values(DecodingCase{"abc", U"abc"}, DecodingCase{"", U""},
                    DecodingCase{"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00E9\u20AC\U0001F600"},
                    DecodingCase{"\x7F\xC2\x80\xDF\xBF", U"\u007F\u0080\u07FF"},
                    DecodingCase{"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", U"\uFFFF\U0010FFFF"},
                    DecodingCase{"\xC0\xAF", U"\uFFFD\uFFFD"},                      // overlong
                    DecodingCase{"\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},            // overlong
                    DecodingCase{"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // surrogate
                    DecodingCase{"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
                    DecodingCase{"\xF5\xFF", U"\uFFFD\uFFFD"},
                    DecodingCase{"\x80\xBF", U"\uFFFD\uFFFD"},  // lone continuations
                    DecodingCase{"\xE2\x82", U"\uFFFD"},        // cut at the end
                    DecodingCase{"\xE2\x82x", U"\uFFFDx"}, DecodingCase{"\xF0\x9F\x98x", U"\uFFFDx"},
                    DecodingCase{"a\xF1\x80\x80\xE1\x80\xC2"
                                 "b",
                                 U"a\uFFFD\uFFFD\uFFFDb"}));

struct LowercaseCase {
  std::u32string text;
  // May be longer than the input: U+0130 becomes two code points, i and the combining dot U+0307.
  // Code that lowercases in place or assumes equal lengths would break on it.
  std::u32string lower;
};

class FullLowercase : public testing::TestWithParam<LowercaseCase> {};

// The mapping does not look at neighbours or at the user's language. A capital sigma at the end of
// a word becomes U+03C3 like any other, and code points without a lowercase form, such as U+00D7
// or U+FFFD, come back unchanged.
TEST_P(FullLowercase, MapsEveryCodePoint) {
  EXPECT_EQ(host::to_lower_full(GetParam().text), GetParam().lower);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FullLowercase,
    testing::Values(LowercaseCase{U"MIMSY.INF 0-9 @[`{", U"mimsy.inf 0-9 @[`{"},
                    LowercaseCase{U"\u00C0\u00DE\u00D7\u00DF",
                                  U"\u00E0\u00FE\u00D7\u00DF"},                   // x sign and sharp s stay
                    LowercaseCase{U"\u0130", U"i\u0307"},                         // capital I with dot above
                    LowercaseCase{U"\u0100\u0101\u012E", U"\u0101\u0101\u012F"},  // alternating pairs
                    LowercaseCase{U"\u0178\u0181", U"\u00FF\u0253"},
                    LowercaseCase{U"\u03A3\u0391\u03A3", U"\u03C3\u03B1\u03C3"},      // no final sigma
                    LowercaseCase{U"\u0410\u042F\u0400", U"\u0430\u044F\u0450"},      // Cyrillic
                    LowercaseCase{U"\u13A0\u13F5", U"\uAB70\u13FD"},                  // Cherokee
                    LowercaseCase{U"\u212A\u212B\u2126", U"k\u00E5\u03C9"},           // Kelvin, Angstrom, Ohm
                    LowercaseCase{U"\u24B6\uFF21", U"\u24D0\uFF41"},                  // circled, full-width
                    LowercaseCase{U"\U00010400\U0001E900", U"\U00010428\U0001E922"},  // Deseret, Adlam
                    LowercaseCase{U"\u1E9E\u1FBC", U"\u00DF\u1FB3"},
                    LowercaseCase{U"\uFFFD\U0010FFFF", U"\uFFFD\U0010FFFF"}));

}  // namespace
}  // namespace kelo
