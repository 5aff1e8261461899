#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kelo::assets {

// One file of the page, stored Brotli-compressed in the executable.
struct AssetEntry {
  std::string_view path;  // request path, "/assets/index-….js"
  std::span<const std::uint8_t> compressed;
  std::size_t size;  // bytes once decompressed
};

// The read-only table the packer generates when the program is built.
struct AssetTable {
  std::span<const AssetEntry> entries;
  // Open addressing by asset_path_hash: each slot holds an entry index + 1,
  // 0 for an empty slot; the slot count is a power of two.
  std::span<const std::uint16_t> slots;
  // Content-security sources of the script bundle ("'sha256-…'").
  std::span<const std::string_view> script_hashes;

  // The entry whose path is exactly `path`, or nullptr.
  const AssetEntry* find(std::string_view path) const;
};

// The page of this program, generated from the built user interface.
const AssetTable& embedded_asset_table();

}  // namespace kelo::assets
