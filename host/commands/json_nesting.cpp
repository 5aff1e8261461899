/*
 * Counts open brackets in one pass without recursion, skipping string contents, and stops at the
 * first one past the limit.
 */
#include "host/commands/json_nesting.h"

namespace kelo::host {

bool json_nests_deeper_than(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      // The character after a backslash is passed over, so `\"` does not end the string and `\\`
      // does not escape what follows.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > limit) return true;
        break;
      case ']':
      case '}':
        // Unbalanced closers are the parser's business; they never count below zero.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return false;
}

}  // namespace kelo::host
