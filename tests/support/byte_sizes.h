/*
 * Gives tests a 32-bit unit for writing sizes in multiples of 1024 bytes.
 */
#pragma once

#include <cstdint>

namespace kelo::test {

inline constexpr std::uint32_t KiB = 1024;

}  // namespace kelo::test
