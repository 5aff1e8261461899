#include "assets/asset_decompress.h"

#include <brotli/decode.h>

namespace kelo::assets {

std::expected<std::vector<std::uint8_t>, std::string> decompress_asset(const AssetEntry& entry) {
  // One spare byte: a stream that decodes to more than the recorded size
  // must be noticed, not cut short.
  std::vector<std::uint8_t> bytes(entry.size + 1);
  std::size_t decoded = bytes.size();
  const BrotliDecoderResult result =
      BrotliDecoderDecompress(entry.compressed.size(), entry.compressed.data(), &decoded, bytes.data());
  if (result != BROTLI_DECODER_RESULT_SUCCESS) {
    return std::unexpected("asset " + std::string(entry.path) + " is not valid Brotli data");
  }
  if (decoded != entry.size) {
    return std::unexpected("asset " + std::string(entry.path) + " decodes to " + std::to_string(decoded) +
                           " bytes instead of " + std::to_string(entry.size));
  }
  bytes.resize(decoded);
  return bytes;
}

}  // namespace kelo::assets
