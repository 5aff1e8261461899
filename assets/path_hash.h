#pragma once

#include <cstdint>
#include <string_view>

namespace kelo::assets {

// FNV-1a over the request path. The packer places every entry by this hash
// when the program is built; the lookup computes the same hash at run time.
constexpr std::uint64_t asset_path_hash(std::string_view path) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (char c : path) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace kelo::assets
