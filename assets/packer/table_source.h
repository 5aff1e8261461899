#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelo::assets {

struct PackedFile {
  std::string path;  // request path, beginning with "/"
  std::vector<std::uint8_t> compressed;
  std::size_t size = 0;
};

// Places every path in an open-addressing table of a power-of-two size at
// least twice the entry count: slot → entry index + 1, 0 when empty.
std::vector<std::uint16_t> slot_layout(std::span<const PackedFile> files);

// C++ source that defines `const AssetTable& <function_name>()` in
// namespace kelo::assets holding `files` and the script hashes.
std::string asset_table_source(std::span<const PackedFile> files, std::span<const std::string> script_hashes,
                               std::string_view function_name);

// The content-security source for a script: 'sha256-<Base64 digest>'.
std::string script_hash_source(std::span<const std::uint8_t> script);

}  // namespace kelo::assets
