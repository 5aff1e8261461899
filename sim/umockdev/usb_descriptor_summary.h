#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelo::sim::umockdev {

// The few facts of a device's raw descriptors that the kernel publishes as
// sysfs attributes. The raw bytes themselves go to libusb unchanged, faults
// included; this walk only has to be good enough to name the interfaces.
struct InterfaceSummary {
  std::uint8_t number = 0;
  std::uint8_t interface_class = 0;
  std::uint8_t subclass = 0;
  std::uint8_t protocol = 0;
  std::uint8_t endpoints = 0;
};

struct DescriptorSummary {
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::uint16_t bcd_device = 0;
  std::uint8_t device_class = 0;
  std::uint8_t num_configurations = 0;
  std::uint8_t configuration_value = 0;      // of the first configuration; 0 when there is none
  std::vector<InterfaceSummary> interfaces;  // alternate setting 0 of each interface, in order
};

// Reads the device descriptor and the first configuration that follows it.
// Nothing when the device descriptor itself is missing or malformed; a broken
// configuration just ends the interface list where it breaks.
std::optional<DescriptorSummary> summarise_descriptors(std::span<const std::uint8_t> raw);

}  // namespace kelo::sim::umockdev
