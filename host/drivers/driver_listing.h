#pragma once

#include <string_view>

namespace kelo::host {

// The controller's driver file, as the driver store lists it.
inline constexpr std::u32string_view kControllerDriverFile = U"mimsy.inf";

// Whether the driver store's listing ("pnputil /enum-drivers", standard
// output as raw bytes) names the controller's driver file: the bytes are
// decoded as UTF-8 (ill-formed bytes replaced), lower-cased in full and
// searched for the file name anywhere, also inside a longer name.
bool listing_names_controller_driver(std::string_view listing);

}  // namespace kelo::host
