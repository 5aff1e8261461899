#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kelo::assets {

// Standard Base64 (RFC 4648, section 4) with padding.
std::string base64(std::span<const std::uint8_t> data);

}  // namespace kelo::assets
