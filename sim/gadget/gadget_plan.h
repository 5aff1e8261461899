#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "sim/model/raw_descriptors.h"

namespace kelo::sim::gadget {

// What the kernel's gadget framework builds the device descriptor from (the
// configfs attributes of a gadget), read off the model's raw descriptors.
struct GadgetIdentity {
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::uint16_t device_release = 0;
  std::uint16_t usb_version = 0x0200;
  std::uint8_t device_class = 0;
  std::uint8_t device_subclass = 0;
  std::uint8_t device_protocol = 0;
  std::uint8_t max_packet_size0 = 64;
  std::string manufacturer;
  std::string product;
  std::string serial_number;
  std::uint8_t config_attributes = 0x80;
  unsigned max_power_ma = 100;
};

enum class FunctionKind : std::uint8_t {
  Dfu,     // the boot loader's DFU interface with its alternate settings
  Serial,  // a CDC ACM serial port
};

// One FunctionFS function: the blobs its ep0 takes, in FunctionFS's own
// format (descriptors for full and high speed, then the string table).
struct GadgetFunction {
  FunctionKind kind = FunctionKind::Serial;
  std::vector<std::uint8_t> descriptors;
  std::vector<std::uint8_t> strings;
};

// The endpoint files of a serial function, in the order of its descriptors
// (FunctionFS names them ep1, ep2, ep3).
inline constexpr int kSerialNotifyEndpoint = 1;
inline constexpr int kSerialBulkInEndpoint = 2;
inline constexpr int kSerialBulkOutEndpoint = 3;

struct GadgetPlan {
  GadgetIdentity identity;
  std::vector<GadgetFunction> functions;  // in interface order
};

// The model's raw descriptors as a gadget of FunctionFS functions, as close
// as FunctionFS allows. What it cannot carry: CDC class descriptors (0x24),
// which FunctionFS refuses, so a CDC ACM function (communication and data
// interface, with its interface association) becomes one interface 02/02/01
// with the notification and both bulk endpoints and a three-byte OTG
// descriptor that cdc_acm skips (it binds no interface without extra bytes);
// cdc_acm takes such a device for one with a collapsed interface. A DFU
// interface keeps its alternate settings, their strings and the functional
// descriptor where the model puts it. Fails on descriptors that cannot be
// walked (a malformed configuration of a fault).
std::expected<GadgetPlan, std::string> plan_gadget(std::span<const std::uint8_t> device_descriptor,
                                                   std::span<const std::uint8_t> configuration,
                                                   const UsbStrings& strings);

}  // namespace kelo::sim::gadget
