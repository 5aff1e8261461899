/*
 * Checks the parser for lists in sha256sum's format and the hexadecimal text of a digest. Sample
 * lists are built from two fixed digests. An accepted list is turned back into text and compared
 * as a map, while a refused one must give the number of the offending line and the exact message.
 * The result is all or nothing: one bad line among good ones discards the list.
 */
#include <gtest/gtest.h>

#include <string>

#include "device/images/sha256_sums.h"

namespace kelo {
namespace {

using device::parse_sha256_sums;

constexpr std::string_view kSetupDigest = "0fa1d6af31ac10c7957f53fd945027aa5d24ceb413da7f673b89e34d50be098f";
constexpr std::string_view kProgramDigest =
    "f420d44e9eeab2a0def45e8d3a25ef5f27ef17a4586973c88b1619c0e9dfef2b";

// Joins the parts unchecked, so the refused cases can pass a wrong separator or name.
std::string sums_line(std::string_view digest, std::string_view separator, std::string_view name) {
  return std::string(digest) + std::string(separator) + std::string(name);
}
const std::string kSetupLine = sums_line(kSetupDigest, "  ", "setup.bin");
const std::string kProgramLine = sums_line(kProgramDigest, "  ", "program.bin");

// The names listed, each with its digest as sha256sum prints it.
std::map<std::string, std::string> listed(const device::Sha256Sums& sums) {
  // hex_text gives lower case, so a list written in upper-case digits still compares equal to
  // kBoth, and the map makes the order of the lines irrelevant.
  std::map<std::string, std::string> names;
  for (const auto& [name, digest] : sums.digests) names[name] = device::hex_text(digest);
  return names;
}

struct AcceptedSums {
  // Used as the test's name by the generator below, so it is limited to letters, digits and
  // underscores.
  const char* name;
  std::string text;
  std::map<std::string, std::string> names;
};

void PrintTo(const AcceptedSums& c, std::ostream* out) { *out << c.name; }

class Sha256SumsAccepted : public testing::TestWithParam<AcceptedSums> {};

// What sha256sum and `cmake -E sha256sum` write, and what `sha256sum
// --check` reads besides: binary mode, upper-case digits, Windows line
// ends, comments and empty lines, other files.
TEST_P(Sha256SumsAccepted, ListsEachNameWithItsDigest) {
  const auto sums = parse_sha256_sums(GetParam().text);
  ASSERT_TRUE(sums) << "line " << sums.error().line << " " << sums.error().what;
  EXPECT_EQ(listed(*sums), GetParam().names);
}

const std::map<std::string, std::string> kBoth{{"setup.bin", std::string(kSetupDigest)},
                                               {"program.bin", std::string(kProgramDigest)}};

std::string upper(std::string_view text) {
  std::string result(text);
  // toupper is undefined for negative values other than EOF, hence the cast to unsigned char. The
  // digits 0 to 9 stay as they are.
  for (auto& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// The carriage return of a Windows line end must not become part of the name. A name runs to the
// end of its line, so the slash and the blank in notes/read me.txt are kept. Empty text is an
// empty list, not an error.
INSTANTIATE_TEST_SUITE_P(
    Table, Sha256SumsAccepted,
    testing::Values(
        AcceptedSums{"as_the_build_writes_it", kProgramLine + "\n" + kSetupLine + "\n", kBoth},
        AcceptedSums{"no_last_line_end", kProgramLine + "\n" + kSetupLine, kBoth},
        AcceptedSums{"binary_mode", sums_line(kSetupDigest, " *", "setup.bin") + "\n" + kProgramLine + "\n",
                     kBoth},
        AcceptedSums{"upper_case_digits", upper(kSetupDigest) + "  setup.bin\n" + kProgramLine + "\n", kBoth},
        AcceptedSums{"windows_line_ends", kProgramLine + "\r\n" + kSetupLine + "\r\n", kBoth},
        AcceptedSums{"comments_and_empty_lines",
                     "# the images of 2.0.0\n\n" + kProgramLine + "\n\n" + kSetupLine + "\n", kBoth},
        AcceptedSums{
            "other_files_too",
            kSetupLine + "\n" + sums_line(kProgramDigest, "  ", "notes/read me.txt") + "\n",
            {{"setup.bin", std::string(kSetupDigest)}, {"notes/read me.txt", std::string(kProgramDigest)}}},
        AcceptedSums{"nothing", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedSums {
  const char* name;
  std::string text;
  // Counted from 1, with the good lines before it included.
  std::size_t line;
  std::string what;
};

void PrintTo(const RefusedSums& c, std::ostream* out) { *out << c.name; }

class Sha256SumsRefused : public testing::TestWithParam<RefusedSums> {};

// One line that is not a digest and a name makes the whole list unusable,
// and the error says which.
TEST_P(Sha256SumsRefused, NamesTheLine) {
  const auto sums = parse_sha256_sums(GetParam().text);
  ASSERT_FALSE(sums);
  EXPECT_EQ(sums.error().line, GetParam().line);
  EXPECT_EQ(sums.error().what, GetParam().what);
}

const std::string kNotALine = R"(is not "<64 hex digits>  <name>")";

INSTANTIATE_TEST_SUITE_P(
    Table, Sha256SumsRefused,
    testing::Values(RefusedSums{"digit_short",
                                kProgramLine + "\n" + std::string(kSetupDigest.substr(1)) + "  setup.bin\n",
                                2, kNotALine},
                    RefusedSums{"digit_over", kProgramLine + "\n0" + kSetupLine + "\n", 2, kNotALine},
                    RefusedSums{"not_hex", "g" + kSetupLine.substr(1) + "\n", 1, kNotALine},
                    RefusedSums{"one_space", sums_line(kSetupDigest, " ", "setup.bin") + "\n", 1, kNotALine},
                    RefusedSums{"tab", sums_line(kSetupDigest, "\t", "setup.bin") + "\n", 1, kNotALine},
                    RefusedSums{"no_name", std::string(kSetupDigest) + "  \n", 1, kNotALine},
                    RefusedSums{"digest_alone", std::string(kSetupDigest) + "\n", 1, kNotALine},
                    RefusedSums{"escaped_name", sums_line(kSetupDigest, "  ", "\\setup.bin") + "\n", 1,
                                kNotALine},
                    RefusedSums{"words", kSetupLine + "\n" + kProgramLine + "\nhello\n", 3, kNotALine},
                    RefusedSums{"leading_space", " " + kSetupLine + "\n", 1, kNotALine},
                    RefusedSums{"listed_twice", kSetupLine + "\n" + kProgramLine + "\n" + kSetupLine + "\n",
                                3, "lists setup.bin twice"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Sha256SumsHex, IsLowerCaseAsSha256sumPrintsIt) {
  device::Sha256Digest digest{};
  // Byte i is 8i + 7: 0x07, 0x0f, 0x17 and so on up to 0xff. The first two need their leading zero
  // kept, and over the 32 bytes the high digit takes each value from 0 to f twice.
  for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(i * 8 + 7);
  EXPECT_EQ(device::hex_text(digest), "070f171f272f373f474f575f676f777f878f979fa7afb7bfc7cfd7dfe7eff7ff");
}

}  // namespace
}  // namespace kelo
