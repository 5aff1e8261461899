/*
 * Models flash as one byte array laid over a list of page groups. Addresses are absolute, and the
 * layout's base is subtracted before the array is indexed. Page erase and write look up the page
 * and obey its access letter, while erase_all and load go straight to the bytes.
 */
#include "sim/model/flash_memory.h"

#include <algorithm>
#include <cstdio>

namespace kelo::sim {

namespace {

// Turns the letter into its bit mask: 'a' gives 1, 'e' gives 5 (readable and writable) and 'g'
// gives 7. Any other character gives 0, which makes the page neither erasable nor writable.
int access_bits(char access) { return access >= 'a' && access <= 'g' ? access - 'a' + 1 : 0; }

}  // namespace

std::string FlashLayout::describe() const {
  std::string text = "@" + name + "  /";
  char address[16];
  std::snprintf(address, sizeof address, "0x%08X", static_cast<unsigned>(base));
  text += address;
  text += "/";
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const auto& group = groups[i];
    // A size that is not a whole number of KiB is printed in bytes with a space as its unit, so
    // 512 gives "512 " before the access letter.
    const bool kib = group.size % 1024 == 0;
    char entry[48];
    std::snprintf(entry, sizeof entry, "%s%02u*%03u%c%c", i == 0 ? "" : ",",
                  static_cast<unsigned>(group.count),
                  static_cast<unsigned>(kib ? group.size / 1024 : group.size), kib ? 'K' : ' ', group.access);
    text += entry;
  }
  return text;
}

std::uint64_t FlashLayout::size() const {
  std::uint64_t total = 0;
  for (const auto& group : groups) total += std::uint64_t{group.count} * group.size;
  return total;
}

FlashLayout FlashLayout::mixed_sectors() {
  return {"Internal Flash", 0x08000000, {{4, 16 * 1024, 'g'}, {1, 64 * 1024, 'g'}, {7, 128 * 1024, 'g'}}};
}

FlashLayout FlashLayout::uniform_128k() { return {"Internal Flash", 0x08000000, {{16, 128 * 1024, 'g'}}}; }

bool FlashPage::erasable() const { return (access_bits(access) & 2) != 0; }
bool FlashPage::writable() const { return (access_bits(access) & 4) != 0; }

// layout_ is declared ahead of bytes_ and so is initialised first; bytes_ takes its size from the
// moved-in layout, and swapping the members would break that.
FlashMemory::FlashMemory(FlashLayout layout)
    : layout_(std::move(layout)), bytes_(static_cast<std::size_t>(layout_.size()), 0xFF) {}

bool FlashMemory::contains(std::uint32_t address, std::size_t length) const {
  if (address < layout_.base) return false;
  const std::uint64_t offset = address - layout_.base;
  return offset + length <= bytes_.size();
}

// Walks the groups in address order, with start at the first byte of the current one. In
// mixed_sectors, 0x08045000 falls in the third group, which starts at 0x08020000; its offset
// 0x25000 divided by 0x20000 gives index 1, so the page starts at 0x08040000.
std::optional<FlashPage> FlashMemory::page_at(std::uint32_t address) const {
  if (!contains(address, 1)) return std::nullopt;
  std::uint64_t start = layout_.base;
  for (const auto& group : layout_.groups) {
    const std::uint64_t end = start + std::uint64_t{group.count} * group.size;
    if (address < end && group.size != 0) {
      const std::uint64_t index = (address - start) / group.size;
      return FlashPage{static_cast<std::uint32_t>(start + index * group.size), group.size, group.access};
    }
    start = end;
  }
  return std::nullopt;
}

dfu::Status FlashMemory::erase_page(std::uint32_t address) {
  const auto page = page_at(address);
  if (!page) return dfu::Status::ErrAddress;
  if (!page->erasable()) return dfu::Status::ErrTarget;
  const auto first = bytes_.begin() + (page->start - layout_.base);
  std::fill(first, first + page->size, std::uint8_t{0xFF});
  return dfu::Status::Ok;
}

void FlashMemory::erase_all() { std::fill(bytes_.begin(), bytes_.end(), std::uint8_t{0xFF}); }

dfu::Status FlashMemory::write(std::uint32_t address, std::span<const std::uint8_t> data,
                               dfu::Status unerased) {
  if (data.empty()) return dfu::Status::Ok;
  if (!contains(address, data.size())) return dfu::Status::ErrAddress;
  // Every page the write touches must be writable.
  for (std::uint64_t at = address; at < std::uint64_t{address} + data.size();) {
    const auto page = page_at(static_cast<std::uint32_t>(at));
    if (!page || !page->writable()) return dfu::Status::ErrTarget;
    at = std::uint64_t{page->start} + page->size;
  }
  const auto first = bytes_.begin() + (address - layout_.base);
  // Written is judged by content, so a byte programmed with 0xFF still counts as erased. The whole
  // range is tested before the copy, so a refusal leaves the flash as it was.
  if (!std::all_of(first, first + static_cast<std::ptrdiff_t>(data.size()),
                   [](std::uint8_t b) { return b == 0xFF; })) {
    return unerased;
  }
  std::copy(data.begin(), data.end(), first);
  return dfu::Status::Ok;
}

// Data that runs past the end is cut there, but a start below the base drops all of it, even a
// part that would reach into the flash.
void FlashMemory::load(std::uint32_t address, std::span<const std::uint8_t> data) {
  if (address < layout_.base) return;
  const std::uint64_t offset = address - layout_.base;
  if (offset >= bytes_.size()) return;
  const auto count = std::min<std::uint64_t>(data.size(), bytes_.size() - offset);
  std::copy_n(data.begin(), count, bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::vector<std::uint8_t> FlashMemory::read(std::uint32_t address, std::size_t length) const {
  if (address < layout_.base) return {};
  const std::uint64_t offset = address - layout_.base;
  if (offset >= bytes_.size()) return {};
  const auto count = std::min<std::uint64_t>(length, bytes_.size() - offset);
  const auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(offset);
  return {first, first + static_cast<std::ptrdiff_t>(count)};
}

}  // namespace kelo::sim
