/*
 * Turns the text of a checksum list into a map from file name to digest, and a digest back into
 * hex. The parser cuts the text into lines, passes each one that is neither empty nor a comment
 * through the line reader and the hex decoder, and stops at the first bad or repeated entry, so a
 * caller gets either the complete map or one error with its line number.
 */
#include "device/images/sha256_sums.h"

#include <optional>

namespace kelo::device {

namespace {

constexpr std::string_view kLineForm = "is not \"<64 hex digits>  <name>\"";

std::optional<std::uint8_t> hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

std::optional<Sha256Digest> digest_of_hex(std::string_view hex) {
  Sha256Digest digest{};
  if (hex.size() != digest.size() * 2) return std::nullopt;
  for (std::size_t i = 0; i < digest.size(); ++i) {
    const auto high = hex_value(hex[2 * i]);
    const auto low = hex_value(hex[2 * i + 1]);
    if (!high || !low) return std::nullopt;
    // The first digit fills the upper four bits: "a7" gives 10 << 4 | 7 = 167.
    digest[i] = static_cast<std::uint8_t>(*high << 4 | *low);
  }
  return digest;
}

struct SumsLine {
  Sha256Digest digest;
  std::string_view name;
};

// "<digits>  <name>" or "<digits> *<name>". A name that starts with a
// backslash is sha256sum's escaped form, which no image name needs.
std::optional<SumsLine> read_sums_line(std::string_view line) {
  constexpr std::size_t kDigits = 64;
  // At least 67 characters: 64 digits, two separators and one of the name, so name.front() below
  // has a character to read.
  if (line.size() < kDigits + 3 || line[kDigits] != ' ') return std::nullopt;
  if (line[kDigits + 1] != ' ' && line[kDigits + 1] != '*') return std::nullopt;
  const auto digest = digest_of_hex(line.substr(0, kDigits));
  const std::string_view name = line.substr(kDigits + 2);
  if (!digest || name.front() == '\\') return std::nullopt;
  return SumsLine{*digest, name};
}

}  // namespace

std::expected<Sha256Sums, Sha256SumsError> parse_sha256_sums(std::string_view text) {
  Sha256Sums sums;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without the npos case, end + 1 would wrap to 0 and the last line would be read forever.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);  // written on Windows
    if (line.empty() || line.front() == '#') continue;
    const auto entry = read_sums_line(line);
    if (!entry) return std::unexpected(Sha256SumsError{number, std::string(kLineForm)});
    // emplace keeps the first entry, and a repeated name is refused even when both digests agree.
    if (!sums.digests.emplace(std::string(entry->name), entry->digest).second) {
      return std::unexpected(Sha256SumsError{number, "lists " + std::string(entry->name) + " twice"});
    }
  }
  return sums;
}

std::string hex_text(const Sha256Digest& digest) {
  constexpr std::string_view kDigitChars = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (const std::uint8_t byte : digest) {
    text += kDigitChars[byte >> 4];
    text += kDigitChars[byte & 0x0F];
  }
  return text;
}

}  // namespace kelo::device
