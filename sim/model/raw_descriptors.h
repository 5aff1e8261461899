#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Raw USB descriptors of the emulated controller, byte for byte as a device
// sends them (and as umockdev's sysfs "descriptors" file holds them).
namespace kelo::sim {

// Where the boot loader puts its DFU functional descriptor.
enum class FunctionalPlacement : std::uint8_t {
  AfterLastAltSetting,  // after the last alternate setting of interface 0, as DfuSe devices do
  ConfigurationExtra,   // right after the configuration descriptor, before any interface
  RequestOnly,          // only through GET_DESCRIPTOR 0x2100
  Missing,              // nowhere; GET_DESCRIPTOR 0x2100 is stalled
};

struct FunctionalDescriptor {
  std::uint8_t attributes = 0;
  std::uint16_t detach_timeout_ms = 255;
  std::uint16_t transfer_size = 2048;
  std::uint16_t dfu_version = 0x011A;

  std::vector<std::uint8_t> bytes() const;  // the 9 bytes of the descriptor
};

struct UsbStrings {
  std::vector<std::uint16_t> languages{0x0409};
  std::map<std::uint8_t, std::string> texts;  // index -> text (index 0 is the language list)

  // The raw string descriptor of an index, or nothing when the device has none.
  std::optional<std::vector<std::uint8_t>> descriptor(std::uint8_t index) const;
};

struct UsbDescriptors {
  std::vector<std::uint8_t> device;         // 18 bytes
  std::vector<std::uint8_t> configuration;  // the whole configuration, wTotalLength bytes
  UsbStrings strings;
  std::optional<std::vector<std::uint8_t>> functional;  // what GET_DESCRIPTOR 0x2100 answers
};

struct UsbIdentityStrings {
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::uint16_t device_release = 0x0100;
  std::string manufacturer;
  std::string product;
  std::optional<std::string> serial_number;
};

struct BootDescriptorSettings {
  FunctionalDescriptor functional;
  // Raw bytes used instead of `functional` (a short or otherwise wrong descriptor).
  std::optional<std::vector<std::uint8_t>> functional_bytes;
  FunctionalPlacement placement = FunctionalPlacement::AfterLastAltSetting;
  // One alternate setting of interface 0 per entry; the text is its iInterface
  // string (the DfuSe layout). An empty text gives iInterface 0.
  std::vector<std::string> alt_names;
  bool serial_interfaces = true;  // the boot loader's own CDC serial port (interfaces 1 and 2)
};

// The boot loader: DFU interface 0 with its alternate settings, then its CDC
// serial port.
UsbDescriptors boot_loader_descriptors(const UsbIdentityStrings& identity,
                                       const BootDescriptorSettings& settings);

// A normal-mode controller: a CDC serial port and nothing else.
UsbDescriptors serial_device_descriptors(const UsbIdentityStrings& identity);

// UTF-16LE string descriptor of a text (ASCII/Latin-1; at most 126 characters).
std::vector<std::uint8_t> string_descriptor(const std::string& text);

}  // namespace kelo::sim
