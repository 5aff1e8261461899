/*
 * Trims and lowercases an answer, then compares the whole of it with the accepted words.
 */
#include "cli/terminal/terminal.h"

#include <cctype>
#include <string>

namespace kelo::cli {

bool is_yes(std::string_view answer) {
  while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.front()))) answer.remove_prefix(1);
  while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back()))) answer.remove_suffix(1);
  std::string lower;
  // The unsigned cast matters: tolower on a negative char is undefined.
  for (const char c : answer) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "y" || lower == "yes";
}

}  // namespace kelo::cli
