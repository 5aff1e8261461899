#pragma once

#include <string_view>

namespace kelo::assets {

// The media type a webview expects for an asset, from its extension:
// the page, module scripts, style sheets, WebP and SVG images, WOFF2 fonts.
std::string_view media_type_for_path(std::string_view path);

}  // namespace kelo::assets
