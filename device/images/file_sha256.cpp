/*
 * Feeds an open file piece by piece into SHA-256, so the buffer stays the same size however long
 * the image is.
 */
#include "device/images/file_sha256.h"

#include <vector>

namespace kelo::device {

namespace {

constexpr std::size_t kDigestPieceBytes = 64 * 1024;

}  // namespace

std::expected<Sha256Digest, std::string> sha256_of(ImageFile& file) {
  auto digest = Sha256::start();
  if (!digest) return std::unexpected(digest.error());
  std::vector<std::uint8_t> piece(kDigestPieceBytes);
  std::uint64_t total = 0;
  for (;;) {
    const auto count = file.read(piece);
    if (!count) return std::unexpected("read failed after " + std::to_string(total) + " bytes");
    if (*count == 0) break;
    if (auto added = digest->add(std::span(piece).first(*count)); !added)
      return std::unexpected(added.error());
    total += *count;
    // 150000 bytes come as 65536, 65536 and 18928, and the short piece ends the loop. A length
    // that is a multiple of 65536 needs the empty read above instead.
    if (*count < piece.size()) break;  // the end of the file
  }
  return digest->finish();
}

}  // namespace kelo::device
