/*
 * Finds an entry by linear probing from its path's hash, comparing whole paths so that colliding
 * hashes cannot return the wrong file.
 */
#include "assets/asset_table.h"

#include "assets/path_hash.h"

namespace kelo::assets {

const AssetEntry* AssetTable::find(std::string_view path) const {
  if (slots.empty()) return nullptr;
  const std::size_t mask = slots.size() - 1;
  // Counting probes ends the search even when no slot is empty.
  for (std::size_t probe = 0, slot = asset_path_hash(path) & mask; probe < slots.size();
       ++probe, slot = (slot + 1) & mask) {
    const std::uint16_t index = slots[slot];
    if (index == 0) return nullptr;
    const AssetEntry& entry = entries[index - 1];
    if (entry.path == path) return &entry;
  }
  return nullptr;
}

}  // namespace kelo::assets
