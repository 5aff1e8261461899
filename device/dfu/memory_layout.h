#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kelo::device {

// `count` consecutive flash pages of `size` bytes each.
struct PageRun {
  std::uint32_t count = 0;
  std::uint32_t size = 0;
  friend bool operator==(const PageRun&, const PageRun&) = default;
};

// A DfuSe memory region: its base address and its pages in address order.
// Pages are kept as runs so that a layout naming billions of pages stays small.
struct MemoryLayout {
  std::uint32_t base_address = 0;
  std::vector<PageRun> pages;
  friend bool operator==(const MemoryLayout&, const MemoryLayout&) = default;
};

// Reads a DfuSe layout string such as
// "@Internal Flash  /0x08000000/04*016Kg,01*064Kg,07*128Kg". Only the last
// address and page list count; the region name before them is ignored.
// Returns nothing for text that does not follow the convention, and for a
// page of zero bytes (erasing it would never advance).
std::optional<MemoryLayout> parse_memory_layout(std::string_view text);

// What a real flash can have. The smallest erasable pages of DfuSe parts
// are 128 bytes and their flash holds a few thousand pages at most; a
// layout beyond these ("4294967295*001 g") would have the host send an
// Erase command for every few bytes of the image.
inline constexpr std::uint32_t kMinLayoutPageSize = 128;
inline constexpr std::uint64_t kMaxLayoutPages = 65'536;

// Whether every page is at least kMinLayoutPageSize bytes and the layout
// lists at most kMaxLayoutPages pages in all.
bool layout_is_plausible(const MemoryLayout& layout);

// One flash sector: the unit an Erase command wipes.
struct FlashSector {
  std::uint32_t start = 0;
  std::uint32_t size = 0;
  friend bool operator==(const FlashSector&, const FlashSector&) = default;
};

// The sector that holds `address`, counted from the layout's base address
// through its pages; nothing when the address lies below the base or past
// the last page.
std::optional<FlashSector> sector_at(const MemoryLayout& layout, std::uint32_t address);

}  // namespace kelo::device
