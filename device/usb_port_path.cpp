/*
 * Writes and recognises a USB device's bus-and-ports name. Recognition checks the shape alone and
 * gives the text back unchanged: numbers are neither converted nor held to a range.
 */
#include "device/usb_port_path.h"

#include <cctype>

namespace kelo::device {

namespace {

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

}  // namespace

std::string format_usb_port_path(unsigned bus, std::span<const std::uint8_t> ports) {
  std::string path = std::to_string(bus) + "-";
  for (std::size_t i = 0; i < ports.size(); ++i) {
    if (i > 0) path += '.';
    path += std::to_string(ports[i]);
  }
  return path;
}

std::optional<std::string> usb_port_path_from_name(std::string_view name) {
  const auto dash = name.find('-');
  if (dash == std::string_view::npos || !all_digits(name.substr(0, dash))) return std::nullopt;
  std::string_view ports = name.substr(dash + 1);
  if (ports.empty()) return std::nullopt;
  while (true) {
    const auto dot = ports.find('.');
    // Without a further dot, substr takes all that is left. "1-4:1.0" fails here on "4:1", and
    // "3-1." on the empty text after its dot.
    if (!all_digits(ports.substr(0, dot))) return std::nullopt;
    if (dot == std::string_view::npos) break;
    ports = ports.substr(dot + 1);
  }
  return std::string(name);
}

}  // namespace kelo::device
