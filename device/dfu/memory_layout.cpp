#include "device/dfu/memory_layout.h"

#include <limits>

namespace kelo::device {

namespace {

constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();

// The limit is tested after each digit, not at the end: the value is at most 32 bits wide before
// the next multiplication, so the 64-bit accumulator cannot wrap however long the text is. Leading
// zeros are harmless: "016" gives 16.
std::optional<std::uint32_t> parse_number(std::string_view digits, unsigned radix) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (radix == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (radix == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    if (digit >= radix) return std::nullopt;
    value = value * radix + digit;
    if (value > kMax32) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// "0x" then hexadecimal digits, which may carry one leading "+".
std::optional<std::uint32_t> parse_address(std::string_view text) {
  if (!text.starts_with("0x")) return std::nullopt;
  text.remove_prefix(2);
  if (text.starts_with('+')) text.remove_prefix(1);
  return parse_number(text, 16);
}

std::optional<std::uint32_t> unit_multiplier(char unit) {
  switch (unit) {
    case ' ':
      return 1u;
    case 'K':
      return 1024u;
    case 'M':
      return 1024u * 1024u;
    default:
      return std::nullopt;
  }
}

// "<count>*<size><unit><memory type>", e.g. "04*016Kg".
std::optional<PageRun> parse_group(std::string_view group) {
  const auto star = group.find('*');
  if (star == std::string_view::npos) return std::nullopt;
  const auto count = parse_number(group.substr(0, star), 10);
  const auto rest = group.substr(star + 1);
  // Three characters are the least that hold a digit, a unit and a type; the index arithmetic
  // below would wrap on a shorter rest.
  if (!count || rest.size() < 3) return std::nullopt;
  const auto size = parse_number(rest.substr(0, rest.size() - 2), 10);
  const auto multiplier = unit_multiplier(rest[rest.size() - 2]);
  if (!size || !multiplier) return std::nullopt;
  const std::uint64_t bytes = std::uint64_t{*size} * *multiplier;
  if (bytes == 0 || bytes > kMax32) return std::nullopt;
  return PageRun{*count, static_cast<std::uint32_t>(bytes)};
}

}  // namespace

std::optional<MemoryLayout> parse_memory_layout(std::string_view text) {
  const auto last_slash = text.rfind('/');
  // A slash at position 0 leaves no room for an earlier one, and last_slash - 1 would wrap and
  // search the whole text again.
  if (last_slash == std::string_view::npos || last_slash == 0) return std::nullopt;
  const auto address_slash = text.rfind('/', last_slash - 1);
  if (address_slash == std::string_view::npos) return std::nullopt;

  MemoryLayout layout;
  const auto address = parse_address(text.substr(address_slash + 1, last_slash - address_slash - 1));
  if (!address) return std::nullopt;
  layout.base_address = *address;

  std::string_view groups = text.substr(last_slash + 1);
  for (;;) {
    const auto comma = groups.find(',');
    // Without a comma the substring runs to the end of the text. A trailing comma leaves an empty
    // group, which fails the parse.
    const auto run = parse_group(groups.substr(0, comma));
    if (!run) return std::nullopt;
    // A group with count zero must still be well formed but adds no run, so a valid string can
    // yield a layout without pages.
    if (run->count > 0) layout.pages.push_back(*run);
    if (comma == std::string_view::npos) break;
    groups.remove_prefix(comma + 1);
  }
  return layout;
}

bool layout_is_plausible(const MemoryLayout& layout) {
  std::uint64_t pages = 0;
  for (const PageRun& run : layout.pages) {
    if (run.size < kMinLayoutPageSize) return false;
    pages += run.count;
    if (pages > kMaxLayoutPages) return false;
  }
  return true;
}

std::optional<FlashSector> sector_at(const MemoryLayout& layout, std::uint32_t address) {
  if (address < layout.base_address) return std::nullopt;
  // 64 bits: a layout may name more bytes than the address space holds.
  std::uint64_t run_start = layout.base_address;
  for (const PageRun& run : layout.pages) {
    const std::uint64_t run_bytes = std::uint64_t{run.count} * run.size;
    // The address is never below run_start here, so the subtraction cannot wrap, and a run of zero
    // bytes is passed over before the division. In the header's example layout, 0x08045000 falls
    // in the third run, which starts at 0x08020000: index 0x25000 / 0x20000 = 1, so the sector
    // starts at 0x08040000.
    if (address < run_start + run_bytes) {
      const std::uint64_t index = (address - run_start) / run.size;
      return FlashSector{static_cast<std::uint32_t>(run_start + index * run.size), run.size};
    }
    run_start += run_bytes;
  }
  return std::nullopt;
}

}  // namespace kelo::device
