#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/model/dfu_protocol.h"

namespace kelo::sim {

// A run of equal pages, as DfuSe writes it: "07*128Kg" is seven pages of
// 128 KiB that can be read, erased and written ('a'..'g' = bit mask + 'a' - 1:
// 1 readable, 2 erasable, 4 writable).
struct PageGroup {
  std::uint32_t count = 0;
  std::uint32_t size = 0;  // bytes
  char access = 'g';
};

struct FlashLayout {
  std::string name = "Internal Flash";
  std::uint32_t base = 0x08000000;
  std::vector<PageGroup> groups;

  // The DfuSe layout string, e.g. "@Internal Flash  /0x08000000/04*016Kg,01*064Kg,07*128Kg".
  std::string describe() const;
  std::uint64_t size() const;

  // 1 MiB in sectors of 16, 64 and 128 KiB (STM32F4-like); the default.
  static FlashLayout mixed_sectors();
  // 2 MiB in pages of 128 KiB (STM32H7-like).
  static FlashLayout uniform_128k();
};

struct FlashPage {
  std::uint32_t start = 0;
  std::uint32_t size = 0;
  char access = 'g';
  bool erasable() const;
  bool writable() const;
};

// The controller's flash: erased bytes read 0xFF, a page is erased as a
// whole, and a byte can only be written once after its page was erased.
class FlashMemory {
 public:
  explicit FlashMemory(FlashLayout layout);

  const FlashLayout& layout() const { return layout_; }
  std::uint32_t base() const { return layout_.base; }
  std::uint64_t size() const { return bytes_.size(); }

  // The page that holds an address, if it lies inside the flash.
  std::optional<FlashPage> page_at(std::uint32_t address) const;

  // Erases the page that holds the address: Ok, ErrAddress outside the
  // flash, ErrTarget for a page that cannot be erased.
  dfu::Status erase_page(std::uint32_t address);
  void erase_all();
  // Writes whole or nothing: ErrAddress when any byte lies outside the
  // flash, ErrTarget for a page that cannot be written, `unerased` when a
  // destination byte was already written.
  dfu::Status write(std::uint32_t address, std::span<const std::uint8_t> data,
                    dfu::Status unerased = dfu::Status::ErrWrite);
  // Loads bytes without any check (factory contents).
  void load(std::uint32_t address, std::span<const std::uint8_t> data);

  // Bytes from an address; shorter (or empty) past the end of the flash.
  std::vector<std::uint8_t> read(std::uint32_t address, std::size_t length) const;
  const std::vector<std::uint8_t>& contents() const { return bytes_; }

 private:
  bool contains(std::uint32_t address, std::size_t length) const;

  FlashLayout layout_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace kelo::sim
