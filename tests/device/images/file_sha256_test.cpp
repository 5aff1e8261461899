/*
 * Writes files of pseudo-random bytes, hashes them through ImageFile and sha256_of, and compares
 * the result with a digest computed from the same bytes in memory.
 */
#include <gtest/gtest.h>

#include <random>

#include "device/images/file_sha256.h"
#include "device/images/sha256_sums.h"
#include "tests/support/resource_dir.h"

namespace kelo {
namespace {

// Seeded with the length, so a failing length gives the same bytes on the next run.
std::vector<std::uint8_t> random_bytes(std::size_t length) {
  std::mt19937 random(static_cast<unsigned>(length));
  std::vector<std::uint8_t> bytes(length);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

class FileSha256 : public testing::TestWithParam<std::size_t> {};

// Read in pieces of 64 KiB: lengths on each side of a piece give the
// digest of the whole file.
TEST_P(FileSha256, IsTheDigestOfTheWholeFile) {
  test::ResourceDir folder;
  const auto bytes = random_bytes(GetParam());
  folder.write_unlisted("image.bin", bytes);
  auto file = device::ImageFile::open(folder.path() / "image.bin");
  ASSERT_TRUE(file);
  const auto digest = device::sha256_of(*file);
  ASSERT_TRUE(digest) << digest.error();
  EXPECT_EQ(device::hex_text(*digest), test::ResourceDir::sha256_hex(bytes));
}

// 0 is the empty file, 185097 is two whole pieces and 54025 bytes, and the last length ends
// exactly on a piece.
INSTANTIATE_TEST_SUITE_P(Lengths, FileSha256,
                         testing::Values(0, 1, 64 * 1024 - 1, 64 * 1024, 64 * 1024 + 1, 185097,
                                         3 * 64 * 1024));

}  // namespace
}  // namespace kelo
