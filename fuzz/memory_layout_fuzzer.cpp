// Any text as a DfuSe layout string: no crash, and a layout that is
// accepted can be erased page by page (every page has bytes).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "device/dfu/memory_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto layout = kelo::device::parse_memory_layout(text);
  if (!layout) return 0;
  for (const auto& run : layout->pages) {
    if (run.count == 0 || run.size == 0) std::abort();
  }
  if (text.find('/') == std::string_view::npos) std::abort();
  return 0;
}
