#pragma once

#include <cstddef>
#include <expected>
#include <map>
#include <string>
#include <string_view>

#include "device/os/sha256.h"

namespace kelo::device {

// The digests a SHA256SUMS file lists, by file name, as `sha256sum` writes
// them: "<64 hex digits>  <name>" a line ("<digits> *<name>" for a file
// read in binary mode). Empty lines and "#" comments are skipped, as
// `sha256sum --check` skips them; anything else that is no such line makes
// the whole file unusable, since a file that lists one image wrongly cannot
// be trusted for the other.
struct Sha256Sums {
  std::map<std::string, Sha256Digest, std::less<>> digests;
};

struct Sha256SumsError {
  std::size_t line = 0;  // from 1
  std::string what;      // "is not \"<64 hex digits>  <name>\"", "lists setup.bin twice"
};

std::expected<Sha256Sums, Sha256SumsError> parse_sha256_sums(std::string_view text);

// Lower-case hex, as sha256sum prints a digest.
std::string hex_text(const Sha256Digest& digest);

}  // namespace kelo::device
