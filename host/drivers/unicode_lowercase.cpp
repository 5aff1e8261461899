/*
 * Lower-cases text one code point at a time, without looking at its neighbours. append_lower tries
 * ASCII, then the expansions, then the runs, and copies a code point that none of them covers.
 */
#include "host/drivers/unicode_lowercase.h"

#include <algorithm>
#include <cstdint>

namespace kelo::host {

namespace {

// Code points from first to last in steps of stride, each shifted by delta: with first 0x100, last
// 0x12E, delta 1 and stride 2, 0x102 gives 0x103 while 0x101 stays as it is.
struct LowercaseRun {
  char32_t first;
  char32_t last;
  std::int32_t delta;
  std::int32_t stride;
};

struct LowercaseExpansion {
  char32_t code;
  char32_t lower[3];
};

#include "host/drivers/unicode_lowercase_table.inc"

void append_lower(char32_t code, std::u32string& out) {
  if (code < 0x80) {  // the common case: no table look-up
    out.push_back(code >= U'A' && code <= U'Z' ? code + 0x20 : code);
    return;
  }
  for (const auto& expansion : kLowercaseExpansions) {
    if (expansion.code == code) {
      for (char32_t lower : expansion.lower) {
        // Zeros fill up mappings shorter than three code points.
        if (lower != 0) out.push_back(lower);
      }
      return;
    }
  }
  // The last run that starts at or before the code point.
  const auto* run = std::upper_bound(std::begin(kLowercaseRuns), std::end(kLowercaseRuns), code,
                                     [](char32_t c, const LowercaseRun& r) { return c < r.first; });
  if (run != std::begin(kLowercaseRuns)) {
    --run;
    if (code <= run->last && (code - run->first) % static_cast<char32_t>(run->stride) == 0) {
      out.push_back(static_cast<char32_t>(static_cast<std::int32_t>(code) + run->delta));
      return;
    }
  }
  out.push_back(code);
}

}  // namespace

std::u32string to_lower_full(std::u32string_view text) {
  std::u32string lower;
  lower.reserve(text.size());
  for (char32_t code : text) append_lower(code, lower);
  return lower;
}

}  // namespace kelo::host
