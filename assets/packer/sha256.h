#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kelo::assets {

// SHA-256 (FIPS 180-4) of a whole buffer.
std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> data);

}  // namespace kelo::assets
