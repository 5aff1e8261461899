/*
 * Reduces a list of registry reads to one version, one cause or nothing.
 */
#include "host/platform/web_view2_version.h"

namespace kelo::host {

std::expected<std::optional<std::string>, std::string> web_view2_version_from(
    std::span<const RegistryText> reads) {
  std::optional<std::string> failure;
  for (const auto& read : reads) {
    if (!read) {
      // Only the first cause is kept, and a version in a later read still wins over it.
      if (!failure) failure = read.error();
      continue;
    }
    if (*read && !(*read)->empty() && **read != "0.0.0.0") return **read;
  }
  if (failure) return std::unexpected(*failure);
  return std::nullopt;
}

}  // namespace kelo::host
