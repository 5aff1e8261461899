/*
 * Picks a media type by comparing the end of the path with a fixed list, falling back to a generic
 * binary type. Case counts, so "/logo.PNG" gets the fallback and "/logo.png" gets "image/png".
 */
#include "assets/media_type.h"

#include <array>
#include <utility>

namespace kelo::assets {

std::string_view media_type_for_path(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".webp", "image/webp"},
      {".svg", "image/svg+xml"},
      {".woff2", "font/woff2"},
      {".png", "image/png"},
      {".json", "application/json"},
  }};
  for (const auto& [extension, type] : kTypes) {
    if (path.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

}  // namespace kelo::assets
