/*
 * Turns location paths and instance ids of USB device nodes into one port-path string, so that a
 * device found by instance id and one found by ids and port numbers get the same text. Both
 * lookups go through location_of and format_usb_location, and both end in port_path_of_node, which
 * gives a path only when a single node claims it. Anything that does not parse yields nullopt,
 * never a partial result.
 */
#include "device/usb_location_path.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace kelo::device {

namespace {

// The number in "NAME(n)", when `segment` is one.
std::optional<unsigned> numbered(std::string_view segment, std::string_view name) {
  // The 3 stands for two brackets and at least one digit. Checking the bracket right after the
  // name keeps USBROOT(0) from passing as a "USB" segment.
  if (segment.size() < name.size() + 3 || !segment.starts_with(name) || segment[name.size()] != '(' ||
      segment.back() != ')')
    return std::nullopt;
  const std::string_view digits = segment.substr(name.size() + 1, segment.size() - name.size() - 2);
  unsigned value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars stops at the first non-digit without an error, so the end check is what rejects
  // "1x"; a number too large for unsigned comes back as an error.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

bool same_text_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
  });
}

// The node's location: the first of its location paths that names one.
std::optional<UsbLocation> location_of(const UsbDeviceNode& node) {
  for (const auto& path : node.location_paths) {
    if (auto location = usb_location_from_path(path)) return location;
  }
  return std::nullopt;
}

std::optional<std::uint16_t> hex_field(std::string_view text, std::string_view key) {
  const auto at = text.find(key);
  // Guarantees four characters after the key, since substr would otherwise quietly return fewer.
  if (at == std::string_view::npos || text.size() < at + key.size() + 4) return std::nullopt;
  const std::string_view digits = text.substr(at + key.size(), 4);
  std::uint16_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// How many nodes give `path`: more than one makes it nobody's.
std::size_t nodes_at(std::span<const UsbDeviceNode> nodes, const std::string& path) {
  return static_cast<std::size_t>(std::ranges::count_if(nodes, [&](const UsbDeviceNode& node) {
    const auto location = location_of(node);
    return location && format_usb_location(*location) == path;
  }));
}

}  // namespace

// Splits a path into the host part, up to and including the root hub, and the chain of ports below
// it. PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(3) gives host PCIROOT(0)#PCI(1400)#USBROOT(0) and
// ports 2, 3.
std::optional<UsbLocation> usb_location_from_path(std::string_view location_path) {
  constexpr std::string_view kRoot = "#USBROOT(";
  const auto root = location_path.find(kRoot);
  // A match at 0 would mean that nothing precedes the root hub, leaving no controller to tell it
  // from others.
  if (root == std::string_view::npos || root == 0) return std::nullopt;
  const auto root_end = location_path.find('#', root + 1);
  if (root_end == std::string_view::npos) return std::nullopt;  // the root hub itself
  if (!numbered(location_path.substr(root + 1, root_end - root - 1), "USBROOT")) return std::nullopt;

  UsbLocation location{std::string(location_path.substr(0, root_end)), {}};
  std::string_view rest = location_path.substr(root_end + 1);
  while (true) {
    const auto next = rest.find('#');
    // On the last segment `next` is npos and substr takes all that remains. A segment of any other
    // form, or an empty one after a trailing '#', rejects the whole path.
    const auto port = numbered(rest.substr(0, next), "USB");
    if (!port || *port == 0 || *port > 255) return std::nullopt;
    if (location.ports.size() == 7) return std::nullopt;  // USB allows at most 7 tiers
    location.ports.push_back(static_cast<std::uint8_t>(*port));
    if (next == std::string_view::npos) break;
    rest = rest.substr(next + 1);
  }
  return location;
}

// Ports 2 and 3 below host H become "H-2.3".
std::string format_usb_location(const UsbLocation& location) {
  std::string path = location.host + "-";
  for (std::size_t i = 0; i < location.ports.size(); ++i) {
    if (i > 0) path += '.';
    path += std::to_string(location.ports[i]);
  }
  return path;
}

std::optional<UsbIds> usb_ids_from_instance_id(std::string_view instance_id) {
  std::string upper(instance_id);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!upper.starts_with("USB\\")) return std::nullopt;
  // Without a second backslash, npos - 4 is still a huge count, which substr cuts to the end of
  // the text. USB\VID_2341&PID_0364\7 leaves VID_2341&PID_0364.
  const auto ids = std::string_view(upper).substr(4, upper.find('\\', 4) - 4);
  if (!ids.starts_with("VID_")) return std::nullopt;
  const auto vendor = hex_field(ids, "VID_");
  const auto product = hex_field(ids, "&PID_");
  if (!vendor || !product) return std::nullopt;
  return UsbIds{*vendor, *product};
}

std::optional<std::string> port_path_of_node(std::span<const UsbDeviceNode> nodes,
                                             std::string_view instance_id) {
  const auto node = std::ranges::find_if(nodes, [&](const UsbDeviceNode& candidate) {
    return same_text_ignoring_case(candidate.instance_id, instance_id);
  });
  if (node == nodes.end()) return std::nullopt;
  const auto location = location_of(*node);
  if (!location) return std::nullopt;
  std::string path = format_usb_location(*location);
  // The count includes the node itself, so 1 means that no other node gives this path.
  if (nodes_at(nodes, path) != 1) return std::nullopt;
  return path;
}

std::optional<std::string> port_path_of_device(std::span<const UsbDeviceNode> nodes, UsbIds ids,
                                               std::span<const std::uint8_t> ports) {
  const UsbDeviceNode* match = nullptr;
  for (const auto& node : nodes) {
    const auto location = location_of(node);
    // An instance id that does not parse is nullopt, which compares unequal to `ids`, so such a
    // node is skipped.
    if (!location || !std::ranges::equal(location->ports, ports) ||
        usb_ids_from_instance_id(node.instance_id) != ids)
      continue;
    if (match != nullptr) return std::nullopt;  // alike devices on the same ports of two host controllers
    match = &node;
  }
  if (match == nullptr) return std::nullopt;
  // Going back through the instance id applies the same uniqueness check as a direct lookup.
  return port_path_of_node(nodes, match->instance_id);
}

}  // namespace kelo::device
