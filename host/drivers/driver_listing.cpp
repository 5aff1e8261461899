#include "host/drivers/driver_listing.h"

#include "host/drivers/unicode_lowercase.h"
#include "device/utf8_decoding.h"

namespace kelo::host {

bool listing_names_controller_driver(std::string_view listing) {
  const std::u32string text = to_lower_full(device::decode_utf8_lossy(listing));
  return text.find(kControllerDriverFile) != std::u32string::npos;
}

}  // namespace kelo::host
