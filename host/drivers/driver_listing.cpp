#include "driver_listing.h"

#include "unicode_lowercase.h"
#include "utf8_decoding.h"

namespace kelo::host {

bool listing_names_controller_driver(std::string_view listing) {
  const std::u32string text = to_lower_full(decode_utf8_lossy(listing));
  return text.find(kControllerDriverFile) != std::u32string::npos;
}

}  // namespace kelo::host
