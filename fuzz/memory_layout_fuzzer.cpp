// Any text as a DfuSe layout string: no crash, and a layout that is
// accepted can be erased page by page (every page has bytes). An accepted
// layout, written out again by the emulator's layout printer (what the
// emulated boot loader announces), reads back as the same layout.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "device/dfu/memory_layout.h"
#include "sim/model/flash_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto layout = kelo::device::parse_memory_layout(text);
  if (!layout) return 0;
  for (const auto& run : layout->pages) {
    if (run.count == 0 || run.size == 0) std::abort();
  }
  if (text.find('/') == std::string_view::npos) std::abort();

  // A page list of empty groups ("0*16Kg") has no page to print.
  if (layout->pages.empty()) return 0;
  kelo::sim::FlashLayout printed{"Internal Flash", layout->base_address, {}};
  for (const auto& run : layout->pages) printed.groups.push_back({run.count, run.size, 'g'});
  const auto again = kelo::device::parse_memory_layout(printed.describe());
  if (!again || *again != *layout) std::abort();
  return 0;
}
