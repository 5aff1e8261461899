#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "assets/asset_table.h"

namespace kelo::assets {

// The entry's file as it was before packing. The error says why the stored
// bytes could not be decoded (corrupt data, wrong size).
std::expected<std::vector<std::uint8_t>, std::string> decompress_asset(const AssetEntry& entry);

}  // namespace kelo::assets
