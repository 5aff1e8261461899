#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// How the emulated controller tells the images it is given apart. An image
// starts like any Cortex-M image (a vector table of 0x200 bytes) and carries
// a 32-byte descriptor right after it:
//
//   0x200  8  magic "KELOFWIM"
//   0x208  4  kind (1 setup, 2 program), little-endian
//   0x20C  4  length of the whole image in bytes
//   0x210  4  CRC-32 (IEEE) of the whole image with these four bytes zero
//   0x214 12  reserved, zero
//
// A descriptor whose CRC does not match (a torn download, a corrupted byte)
// makes the image unknown firmware.
namespace kelo::sim {

enum class ImageKind : std::uint8_t {
  Blank,    // erased flash: there is nothing to run
  Unknown,  // some other firmware: it runs, as a plain normal-mode controller
  Setup,
  Program,
};

inline constexpr std::size_t kImageDescriptorOffset = 0x200;
inline constexpr std::size_t kImageDescriptorSize = 32;

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

// What a controller finds at its application address. `flash` holds the
// bytes from that address to the end of the flash.
ImageKind identify_image(std::span<const std::uint8_t> flash);

// A deterministic sample image of the given kind (Setup or Program) and length
// (at least the vector table and the descriptor).
std::vector<std::uint8_t> make_sample_image(ImageKind kind, std::size_t length);

const char* image_kind_name(ImageKind kind) noexcept;

}  // namespace kelo::sim
