/*
 * Recognises a firmware image in flash contents and builds sample images that pass the same test.
 * Both sides share the descriptor offsets, the little-endian word helpers and one CRC routine, so
 * a layout change has to reach the reader and the builder together. The builder fills the CRC
 * field last, and the reader recomputes the sum with that field taken as zero.
 */
#include "sim/model/firmware_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "sim/model/dfu_protocol.h"

namespace kelo::sim {

namespace {

constexpr std::string_view kMagic = "KELOFWIM";
constexpr std::uint32_t kApplicationAddress = dfu::kImageAddress;

// Does no bounds check, so the caller must have made sure that at + 3 lies inside the span.
// Building the word from single bytes gives little-endian on any host.
std::uint32_t load_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
         std::uint32_t{bytes[at + 3]} << 24;
}

void store_u32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Each entry is the remainder of one byte value after eight shifts of the reflected polynomial.
// For n = 128, seven plain shifts leave 1 and the eighth gives 0xEDB88320.
constexpr std::array<std::uint32_t, 256> make_crc_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr auto kCrcTable = make_crc_table();

constexpr std::size_t kCrcField = kImageDescriptorOffset + 16;

}  // namespace

// The inversions on entry and exit cancel between calls, so passing one result as the next call's
// crc gives the sum of the joined data. An empty span returns crc unchanged.
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  crc = ~crc;
  for (auto b : bytes) crc = kCrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

ImageKind identify_image(std::span<const std::uint8_t> flash) {
  if (flash.size() < 8 || std::all_of(flash.begin(), flash.begin() + 8, [](auto b) { return b == 0xFF; })) {
    return ImageKind::Blank;
  }
  constexpr std::size_t kHeaderEnd = kImageDescriptorOffset + kImageDescriptorSize;
  // Must come before the memcmp and the field loads, which read inside the descriptor unchecked.
  if (flash.size() < kHeaderEnd) return ImageKind::Unknown;
  if (std::memcmp(flash.data() + kImageDescriptorOffset, kMagic.data(), kMagic.size()) != 0) {
    return ImageKind::Unknown;
  }
  const auto kind = load_u32(flash, kImageDescriptorOffset + 8);
  const auto length = load_u32(flash, kImageDescriptorOffset + 12);
  const auto expected_crc = load_u32(flash, kCrcField);
  // The lower bound keeps length - kCrcField - 4 from wrapping below, and the upper bound keeps
  // subspan inside the flash.
  if ((kind != 1 && kind != 2) || length < kHeaderEnd || length > flash.size()) return ImageKind::Unknown;
  // CRC of the image with the CRC field read as zero.
  static constexpr std::array<std::uint8_t, 4> kZero{};
  auto crc = crc32(flash.first(kCrcField));
  crc = crc32(kZero, crc);
  crc = crc32(flash.subspan(kCrcField + 4, length - kCrcField - 4), crc);
  if (crc != expected_crc) return ImageKind::Unknown;
  return kind == 1 ? ImageKind::Setup : ImageKind::Program;
}

std::vector<std::uint8_t> make_sample_image(ImageKind kind, std::size_t length) {
  const bool setup = kind == ImageKind::Setup;
  length = std::max(length, kImageDescriptorOffset + kImageDescriptorSize);
  std::vector<std::uint8_t> image(length, 0);

  // Vector table: initial stack pointer, reset handler, then the default handler.
  store_u32(image, 0, 0x20020000);
  store_u32(image, 4, (kApplicationAddress + 0x241) | 1);
  for (std::size_t at = 8; at < kImageDescriptorOffset; at += 4) {
    store_u32(image, at, (kApplicationAddress + 0x2F1) | 1);
  }

  std::memcpy(image.data() + kImageDescriptorOffset, kMagic.data(), kMagic.size());
  store_u32(image, kImageDescriptorOffset + 8, setup ? 1 : 2);
  store_u32(image, kImageDescriptorOffset + 12, static_cast<std::uint32_t>(length));

  // Body: a banner, then bytes of a fixed xorshift sequence (a stand-in for code).
  const std::string_view banner = setup ? "KELO Vostrel setup image (emulator sample)\0"
                                        : "KELO Vostrel program image (emulator sample)\0";
  std::size_t at = kImageDescriptorOffset + kImageDescriptorSize;
  for (char c : banner) {
    if (at >= length) break;
    image[at++] = static_cast<std::uint8_t>(c);
  }
  // The state must not start at zero, since xorshift would then give nothing but zeros.
  std::uint32_t state = setup ? 0x5E7A9u : 0x9409Au;
  for (; at < length; ++at) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    image[at] = static_cast<std::uint8_t>(state >> 11);
  }

  // Must stay the last store: the field still holds the zeros from the vector's construction,
  // which is what identify_image puts in its place.
  store_u32(image, kCrcField, crc32(image));
  return image;
}

const char* image_kind_name(ImageKind kind) noexcept {
  switch (kind) {
    case ImageKind::Blank:
      return "blank";
    case ImageKind::Unknown:
      return "unknown";
    case ImageKind::Setup:
      return "setup";
    case ImageKind::Program:
      return "program";
  }
  return "?";
}

}  // namespace kelo::sim
