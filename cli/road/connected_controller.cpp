/*
 * Picks the controllers out of a serial listing and defines the order of a bench's slots.
 * connected_controllers recognises ports by their USB identity and leaves the listing's order
 * alone; in_slot_order is a separate comparison for callers that sort, and natural_less beneath it
 * makes bus places and port names compare by number.
 */
#include "cli/road/connected_controller.h"

#include <cctype>
#include <tuple>

#include "device/usb_identity.h"

namespace kelo::cli {

namespace {

// "1-2.10" against "1-2.9": runs of digits compare by their value.
bool natural_less(const std::string& left, const std::string& right) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < left.size() && j < right.size()) {
    const bool digits = std::isdigit(static_cast<unsigned char>(left[i])) &&
                        std::isdigit(static_cast<unsigned char>(right[j]));
    if (!digits) {
      if (left[i] != right[j]) return left[i] < right[j];
      ++i;
      ++j;
      continue;
    }
    std::size_t end_left = i;
    std::size_t end_right = j;
    while (end_left < left.size() && std::isdigit(static_cast<unsigned char>(left[end_left]))) ++end_left;
    while (end_right < right.size() && std::isdigit(static_cast<unsigned char>(right[end_right])))
      ++end_right;
    // Compared as text, not converted, so a long run of digits cannot overflow an integer.
    std::string_view number_left(left.data() + i, end_left - i);
    std::string_view number_right(right.data() + j, end_right - j);
    while (number_left.size() > 1 && number_left.front() == '0') number_left.remove_prefix(1);
    while (number_right.size() > 1 && number_right.front() == '0') number_right.remove_prefix(1);
    // Without leading zeros the longer run is the larger number: "10" has two digits against one
    // in "9", so "1-2.9" comes first.
    if (number_left.size() != number_right.size()) return number_left.size() < number_right.size();
    if (number_left != number_right) return number_left < number_right;
    i = end_left;
    j = end_right;
  }
  // At least one side is used up: "1-2" comes before "1-2.1", and equal strings give false, as
  // sorting requires.
  return left.size() - i < right.size() - j;
}

}  // namespace

bool in_slot_order(const ConnectedController& left, const ConnectedController& right) {
  if (left.usb_path.has_value() != right.usb_path.has_value()) return left.usb_path.has_value();
  if (left.usb_path && *left.usb_path != *right.usb_path)
    return natural_less(*left.usb_path, *right.usb_path);
  return natural_less(left.port, right.port);
}

std::vector<ConnectedController> connected_controllers(const std::vector<device::SerialPortInfo>& ports) {
  std::vector<ConnectedController> controllers;
  for (const auto& port : ports) {
    if (!port.usb) continue;
    // Ports of other USB devices are dropped here, as their ids match no known controller.
    const auto identity = device::find_controller_identity(port.vendor_id, port.product_id);
    if (!identity) continue;
    controllers.push_back(
        {port.name, port.serial_number.value_or("-"), identity->boot_mode, identity->type, port.usb_path});
  }
  return controllers;
}

}  // namespace kelo::cli
