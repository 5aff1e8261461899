/*
 * Assembles USB descriptors as flat byte vectors for two device shapes, a boot loader and a plain
 * serial port. Each builder first makes the device descriptor, then appends interface blocks to a
 * body, and last puts the configuration header in front, since the header needs the total length.
 * A StringTable hands out string indexes and fills the result's string map along the way, so the
 * order of the add calls decides the numbers a host sees.
 */
#include "sim/model/raw_descriptors.h"

#include <algorithm>

namespace kelo::sim {

namespace {

constexpr std::uint8_t kDeviceType = 0x01;
constexpr std::uint8_t kConfigType = 0x02;
constexpr std::uint8_t kInterfaceType = 0x04;
constexpr std::uint8_t kEndpointType = 0x05;
constexpr std::uint8_t kAssociationType = 0x0B;
constexpr std::uint8_t kCsInterfaceType = 0x24;

std::uint8_t lo(std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
std::uint8_t hi(std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); }

void append(std::vector<std::uint8_t>& out, std::initializer_list<std::uint8_t> bytes) {
  out.insert(out.end(), bytes);
}

// Numbers the strings as they are added (1, 2, ...).
class StringTable {
 public:
  explicit StringTable(UsbStrings& strings) : strings_(strings) {}
  // Missing or empty text gets 0, the USB value for no string, and uses up no number. Index 0
  // itself belongs to the language list, which is why next_ starts at 1.
  std::uint8_t add(const std::optional<std::string>& text) {
    if (!text || text->empty()) return 0;
    const auto index = next_++;
    strings_.texts[index] = *text;
    return index;
  }

 private:
  UsbStrings& strings_;
  std::uint8_t next_ = 1;
};

// Separate add statements fix the numbering: with all three texts present they get 1, 2 and 3, and
// without a serial number the next string added gets 3.
std::vector<std::uint8_t> device_descriptor(const UsbIdentityStrings& id, StringTable& strings,
                                            bool composite) {
  const auto manufacturer = strings.add(id.manufacturer);
  const auto product = strings.add(id.product);
  const auto serial = strings.add(id.serial_number);
  std::vector<std::uint8_t> d;
  // Composite devices with an interface association announce it in the class triple.
  append(d, {18, kDeviceType, 0x00, 0x02, static_cast<std::uint8_t>(composite ? 0xEF : 0x02),
             static_cast<std::uint8_t>(composite ? 0x02 : 0x00),
             static_cast<std::uint8_t>(composite ? 0x01 : 0x00), 64, lo(id.vendor_id), hi(id.vendor_id),
             lo(id.product_id), hi(id.product_id), lo(id.device_release), hi(id.device_release), manufacturer,
             product, serial, 1});
  return d;
}

// A CDC ACM function on two interfaces (communication + data).
void append_cdc(std::vector<std::uint8_t>& c, std::uint8_t first_interface, bool association) {
  const std::uint8_t comm = first_interface;
  const auto data = static_cast<std::uint8_t>(first_interface + 1);
  if (association) append(c, {8, kAssociationType, comm, 2, 0x02, 0x02, 0x01, 0});
  append(c, {9, kInterfaceType, comm, 0, 1, 0x02, 0x02, 0x01, 0});
  append(c, {5, kCsInterfaceType, 0x00, 0x10, 0x01});    // header, CDC 1.10
  append(c, {5, kCsInterfaceType, 0x01, 0x00, data});    // call management
  append(c, {4, kCsInterfaceType, 0x02, 0x02});          // ACM: line coding and serial state
  append(c, {5, kCsInterfaceType, 0x06, comm, data});    // union
  append(c, {7, kEndpointType, 0x83, 0x03, 16, 0, 16});  // notifications
  append(c, {9, kInterfaceType, data, 0, 2, 0x0A, 0x00, 0x00, 0});
  append(c, {7, kEndpointType, 0x02, 0x02, 64, 0, 0});  // bulk out
  append(c, {7, kEndpointType, 0x81, 0x02, 64, 0, 0});  // bulk in
}

std::vector<std::uint8_t> finish_configuration(std::vector<std::uint8_t> body, std::uint8_t interfaces) {
  // The total counts the 9-byte header too: the 58-byte CDC body of a serial device gives 67.
  const auto total = static_cast<std::uint16_t>(9 + body.size());
  std::vector<std::uint8_t> c;
  // 0x80 means bus powered, and 250 is in units of 2 mA, so 500 mA.
  append(c, {9, kConfigType, lo(total), hi(total), interfaces, 1, 0, 0x80, 250});
  c.insert(c.end(), body.begin(), body.end());
  return c;
}

}  // namespace

std::vector<std::uint8_t> FunctionalDescriptor::bytes() const {
  return {9,
          0x21,
          attributes,
          lo(detach_timeout_ms),
          hi(detach_timeout_ms),
          lo(transfer_size),
          hi(transfer_size),
          lo(dfu_version),
          hi(dfu_version)};
}

std::optional<std::vector<std::uint8_t>> UsbStrings::descriptor(std::uint8_t index) const {
  if (index == 0) {
    std::vector<std::uint8_t> d{static_cast<std::uint8_t>(2 + 2 * languages.size()), 0x03};
    for (auto language : languages) append(d, {lo(language), hi(language)});
    return d;
  }
  const auto found = texts.find(index);
  if (found == texts.end()) return std::nullopt;
  return string_descriptor(found->second);
}

std::vector<std::uint8_t> string_descriptor(const std::string& text) {
  // The length byte covers the 2-byte header and two bytes per character, so 126 gives 254, while
  // 127 would give 256 and wrap to 0.
  const auto length = std::min<std::size_t>(text.size(), 126);
  std::vector<std::uint8_t> d{static_cast<std::uint8_t>(2 + 2 * length), 0x03};
  for (std::size_t i = 0; i < length; ++i) append(d, {static_cast<std::uint8_t>(text[i]), 0});
  return d;
}

UsbDescriptors boot_loader_descriptors(const UsbIdentityStrings& identity,
                                       const BootDescriptorSettings& settings) {
  UsbDescriptors out;
  StringTable strings(out.strings);
  out.device = device_descriptor(identity, strings, settings.serial_interfaces);

  std::vector<std::uint8_t> body;
  // The raw override wins whenever it is set, even when it is an empty vector.
  const auto functional = settings.functional_bytes.value_or(settings.functional.bytes());
  if (settings.placement == FunctionalPlacement::ConfigurationExtra) {
    body.insert(body.end(), functional.begin(), functional.end());
  }
  std::uint8_t alt = 0;
  for (const auto& name : settings.alt_names) {
    // Class 0xFE, subclass 1, protocol 2 is DFU mode. The entries share interface 0 and differ in
    // the alternate setting number, which counts from 0 in list order.
    append(body, {9, kInterfaceType, 0, alt++, 0, 0xFE, 0x01, 0x02, strings.add(name)});
  }
  if (settings.placement == FunctionalPlacement::AfterLastAltSetting) {
    body.insert(body.end(), functional.begin(), functional.end());
  }
  if (settings.serial_interfaces) append_cdc(body, 1, true);
  // Alternate settings count as one interface however many there are: three names plus the serial
  // port give 3.
  const auto interfaces = (settings.alt_names.empty() ? 0 : 1) + (settings.serial_interfaces ? 2 : 0);
  out.configuration = finish_configuration(std::move(body), static_cast<std::uint8_t>(interfaces));
  // RequestOnly and Missing part ways here: neither puts the bytes in the configuration, but
  // RequestOnly still fills the answer to the separate request.
  if (settings.placement != FunctionalPlacement::Missing) out.functional = functional;
  return out;
}

UsbDescriptors serial_device_descriptors(const UsbIdentityStrings& identity) {
  UsbDescriptors out;
  StringTable strings(out.strings);
  out.device = device_descriptor(identity, strings, false);
  std::vector<std::uint8_t> body;
  // No association and no composite class, as the two CDC interfaces are the whole device.
  append_cdc(body, 0, false);
  out.configuration = finish_configuration(std::move(body), 2);
  return out;
}

}  // namespace kelo::sim
