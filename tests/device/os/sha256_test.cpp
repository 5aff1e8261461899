/*
 * Feeds messages to the incremental SHA-256 digest through start, add and finish, and compares the
 * hex text with known values. A table runs one helper over several messages and piece sizes. Two
 * more tests interleave two digests and move a half-fed one. Each of the three calls can fail, so
 * its result is tested before the next step relies on it.
 */
#include <gtest/gtest.h>

#include <string>

#include "device/images/sha256_sums.h"
#include "device/os/sha256.h"

namespace kelo {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// The digest of `message` added `piece` bytes at a time (all at once for 0).
std::string digest_in_pieces(const Bytes& message, std::size_t piece) {
  auto digest = device::Sha256::start();
  // A failure comes back as text with the step's name in front, which can never equal a hex
  // digest, so the comparison fails and shows the cause.
  if (!digest) return "start: " + digest.error();
  std::span<const std::uint8_t> rest(message);
  // The body runs once even for an empty message, so add is also tried with an empty span. After
  // that each piece holds at least one byte, so the loop ends.
  do {
    const auto next = rest.first(piece == 0 ? rest.size() : std::min(piece, rest.size()));
    if (auto added = digest->add(next); !added) return "add: " + added.error();
    rest = rest.subspan(next.size());
  } while (!rest.empty());
  const auto finished = digest->finish();
  return finished ? device::hex_text(*finished) : "finish: " + finished.error();
}

struct KnownDigest {
  const char* name;
  Bytes message;
  std::size_t piece;
  const char* sha256;
};

void PrintTo(const KnownDigest& c, std::ostream* out) { *out << c.name; }

class Sha256KnownDigests : public testing::TestWithParam<KnownDigest> {};

// The test vectors of FIPS 180-2, whole and in pieces that straddle the
// 64-byte blocks of the algorithm.
TEST_P(Sha256KnownDigests, MatchTheStandard) {
  EXPECT_EQ(digest_in_pieces(GetParam().message, GetParam().piece), GetParam().sha256);
}

const Bytes kMillionA(1'000'000, 'a');
// 56 bytes: the padding's one byte and the 8-byte length make 65, one more than a block holds, so
// finish has to process a second block.
const Bytes kTwoBlocks = bytes_of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq");
constexpr const char* kMillionADigest = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
constexpr const char* kTwoBlocksDigest = "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";

// A million bytes make 15625 pieces of 64 exactly, but 15384 pieces of 65 and a last one of 40, so
// block edges drift through the pieces.
INSTANTIATE_TEST_SUITE_P(
    Fips180, Sha256KnownDigests,
    testing::Values(
        KnownDigest{"empty", {}, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        KnownDigest{"abc", bytes_of("abc"), 0,
                    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        KnownDigest{"two_blocks", kTwoBlocks, 0, kTwoBlocksDigest},
        KnownDigest{"two_blocks_a_byte_at_a_time", kTwoBlocks, 1, kTwoBlocksDigest},
        KnownDigest{"two_blocks_in_sevens", kTwoBlocks, 7, kTwoBlocksDigest},
        KnownDigest{"a_million_a", kMillionA, 0, kMillionADigest},
        KnownDigest{"a_million_a_in_blocks", kMillionA, 64, kMillionADigest},
        KnownDigest{"a_million_a_beside_the_blocks", kMillionA, 65, kMillionADigest},
        KnownDigest{"a_million_a_in_transfers", kMillionA, 2048, kMillionADigest}),
    [](const auto& info) { return std::string(info.param.name); });

// Each digest is its own: two at once do not mix.
TEST(Sha256, TwoDigestsAtOnceKeepApart) {
  auto first = device::Sha256::start();
  auto second = device::Sha256::start();
  ASSERT_TRUE(first && second);
  const Bytes a = bytes_of("a"), b = bytes_of("bc");
  // The operands of && run left to right, so the second digest takes its 56 bytes between the
  // first one's "a" and "bc".
  ASSERT_TRUE(first->add(a) && second->add(kTwoBlocks) && first->add(b));
  const auto abc = first->finish();
  const auto two_blocks = second->finish();
  ASSERT_TRUE(abc && two_blocks);
  EXPECT_EQ(device::hex_text(*abc), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(device::hex_text(*two_blocks), kTwoBlocksDigest);
}

// A digest moved to another owner goes on where it was.
TEST(Sha256, MovedDigestGoesOn) {
  auto started = device::Sha256::start();
  ASSERT_TRUE(started);
  ASSERT_TRUE(started->add(bytes_of("ab")));
  device::Sha256 moved = std::move(*started);
  ASSERT_TRUE(moved.add(bytes_of("c")));
  const auto abc = moved.finish();
  ASSERT_TRUE(abc);
  EXPECT_EQ(device::hex_text(*abc), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace kelo
