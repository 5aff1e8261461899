#pragma once

#include <expected>
#include <string>

#include "device/dfu/image_file.h"
#include "device/os/sha256.h"

namespace kelo::device {

// The SHA-256 of an open file from where it stands to its end, read in
// pieces of the size of a few DFU transfers. The error says why in words
// ("read failed after 65536 bytes", or the digest library's failure).
std::expected<Sha256Digest, std::string> sha256_of(ImageFile& file);

}  // namespace kelo::device
