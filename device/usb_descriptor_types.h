#pragma once

#include <cstdint>
#include <vector>

// Plain USB descriptor values, apart from the channel interfaces so that the
// descriptor parsers can be built on their own (the fuzz targets do).
namespace kelo::device {

struct UsbDeviceDescriptor {
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::uint8_t num_configurations = 0;
};

struct UsbAltSetting {
  std::uint8_t interface_number = 0;
  std::uint8_t alternate_setting = 0;
  std::uint8_t interface_class = 0;
  std::uint8_t interface_subclass = 0;
  std::uint8_t interface_protocol = 0;
  std::uint8_t interface_string_index = 0;  // iInterface
  std::vector<std::uint8_t> extra;          // class-specific descriptors that follow it
};

struct UsbInterface {
  std::vector<UsbAltSetting> alt_settings;
};

struct UsbConfigDescriptor {
  std::uint8_t configuration_value = 0;
  std::vector<std::uint8_t> extra;  // class-specific descriptors of the configuration itself
  std::vector<UsbInterface> interfaces;
};

}  // namespace kelo::device
