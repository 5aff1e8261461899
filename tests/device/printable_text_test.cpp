/*
 * Runs a table of strings through printable_text and compares the results byte for byte. Control
 * characters and broken UTF-8 must turn into the replacement character, while ordinary text,
 * including letters of two, three and four bytes, must pass unchanged.
 */
#include "device/printable_text.h"

#include <gtest/gtest.h>

namespace kelo::device {
namespace {

// Both texts are std::string rather than const char*, so that a NUL can stand inside them.
struct PrintableCase {
  const char* what;
  std::string text;
  std::string printable;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the raw
// bytes of the struct.
void PrintTo(const PrintableCase& c, std::ostream* os) { *os << c.what; }

class PrintableText : public testing::TestWithParam<PrintableCase> {};

TEST_P(PrintableText, ReplacesEveryControlCharacter) {
  EXPECT_EQ(printable_text(GetParam().text), GetParam().printable);
}

const std::string kReplaced = "\xEF\xBF\xBD";  // U+FFFD

// A replacement stands for a character, not a byte: the two bytes C2 9B give one, and so does the
// cut sequence E6 96. The NUL row passes its length, 3, because the text would otherwise end at
// the NUL. "a\x9B" and "b\x85" are separate literals because a hex escape would take the b as
// another digit.
INSTANTIATE_TEST_SUITE_P(
    Table, PrintableText,
    testing::Values(PrintableCase{"plain", "KV-000001", "KV-000001"}, PrintableCase{"empty", "", ""},
                    PrintableCase{"letters_beyond_ascii", "M\xC3\xBCller \xE6\x96\x87 \xF0\x9F\x94\xA7",
                                  "M\xC3\xBCller \xE6\x96\x87 \xF0\x9F\x94\xA7"},
                    // Sets the terminal's title, then erases the line.
                    PrintableCase{"title_and_erase_sequences", "KV\x1B]0;owned\x07\x1B[2K",
                                  "KV" + kReplaced + "]0;owned" + kReplaced + kReplaced + "[2K"},
                    PrintableCase{"line_ends_and_tab", "a\rb\nc\td",
                                  "a" + kReplaced + "b" + kReplaced + "c" + kReplaced + "d"},
                    PrintableCase{"nul", std::string("a\0b", 3), "a" + kReplaced + "b"},
                    PrintableCase{"first_and_last_c0", std::string("\x01\x1F"), kReplaced + kReplaced},
                    PrintableCase{"del", "a\x7F", "a" + kReplaced},
                    // C1 as UTF-8: U+0080, U+009B (CSI), U+009F; U+00A0 is printable.
                    PrintableCase{"c1", "\xC2\x80\xC2\x9B\xC2\x9F\xC2\xA0",
                                  kReplaced + kReplaced + kReplaced + "\xC2\xA0"},
                    // A lone C1 byte is no UTF-8, and a C1 control on a Latin-1 terminal.
                    PrintableCase{"c1_bytes_alone",
                                  "a\x9B"
                                  "b\x85",
                                  "a" + kReplaced + "b" + kReplaced},
                    PrintableCase{"cut_sequence", "a\xE6\x96", "a" + kReplaced}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace kelo::device
