/*
 * Builds USB descriptor models of the simulated controller, turns them into a gadget plan and
 * checks the resulting bytes. A plan holds the device's identity and a list of functions, each
 * with a FunctionFS descriptor block and a string block. The helpers cut the full-speed part of a
 * descriptor block into single descriptors, so the tests can address a field as descriptor index,
 * then byte offset. Interface and string numbers in a plan count within the function, not within
 * the whole device.
 */
#include "sim/gadget/gadget_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sim/model/dfu_protocol.h"
#include "sim/model/raw_descriptors.h"

namespace kelo::sim::gadget {
namespace {

constexpr std::size_t kHeader = 20;  // FunctionFS v2 header with full- and high-speed counts

// Reads a little-endian number. The top byte is widened to unsigned before its shift, as a value
// of 0x80 or more would otherwise reach the sign bit of an int.
std::uint32_t le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
         (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// The full-speed descriptors of a function, one vector each.
std::vector<std::vector<std::uint8_t>> full_speed(const GadgetFunction& function) {
  const auto& d = function.descriptors;
  std::vector<std::vector<std::uint8_t>> out;
  std::size_t at = kHeader;
  // Offset 12 holds the number of full-speed descriptors, after the magic, the length and the
  // flags. The high-speed ones follow directly, so the count is what ends the loop, not the end of
  // the block.
  for (std::uint32_t i = 0; i < le32(d, 12); ++i) {
    // The first byte of a USB descriptor is its own length, which both bounds the copy and leads
    // to the next one.
    out.emplace_back(d.begin() + static_cast<std::ptrdiff_t>(at),
                     d.begin() + static_cast<std::ptrdiff_t>(at + d[at]));
    at += d[at];
  }
  return out;
}

// The default attributes 0x0B are the DFU bits for download (0x01), upload (0x02) and will-detach
// (0x08). Each name in alt_names gives one alternate setting of the DFU interface, here two.
UsbDescriptors boot_loader(std::uint8_t attributes = 0x0B) {
  BootDescriptorSettings settings;
  settings.functional.attributes = attributes;
  settings.alt_names = {"@Internal Flash  /0x08000000/04*016Kg", "@Option Bytes  /0x1FFF7800/01*040 e"};
  return boot_loader_descriptors({0x2341, 0x0364, 0x0200, "Arduino", "KELO Vostrel boot loader", "3F00"},
                                 settings);
}

TEST(GadgetPlan, TheBootLoaderIsItsDfuInterfaceFirstThenItsSerialPort) {
  const auto model = boot_loader();
  const auto plan = plan_gadget(model.device, model.configuration, model.strings);
  ASSERT_TRUE(plan) << plan.error();
  EXPECT_EQ(plan->identity.vendor_id, 0x2341);
  EXPECT_EQ(plan->identity.product_id, 0x0364);
  EXPECT_EQ(plan->identity.serial_number, "3F00");
  EXPECT_EQ(plan->identity.product, "KELO Vostrel boot loader");
  ASSERT_EQ(plan->functions.size(), 2u);
  EXPECT_EQ(plan->functions[0].kind, FunctionKind::Dfu);
  EXPECT_EQ(plan->functions[1].kind, FunctionKind::Serial);
}

TEST(GadgetPlan, TheDfuFunctionKeepsEveryAlternateSettingItsStringAndTheFunctionalDescriptor) {
  const auto model = boot_loader();
  const auto plan = plan_gadget(model.device, model.configuration, model.strings);
  ASSERT_TRUE(plan);
  const auto& dfu = plan->functions[0];
  EXPECT_EQ(le32(dfu.descriptors, 0), 3u);  // FUNCTIONFS_DESCRIPTORS_MAGIC_V2
  EXPECT_EQ(le32(dfu.descriptors, 4), dfu.descriptors.size());
  const auto descriptors = full_speed(dfu);
  // Two alternate settings and one functional descriptor shared by both.
  ASSERT_EQ(descriptors.size(), 3u);
  for (std::uint8_t alt = 0; alt < 2; ++alt) {
    EXPECT_EQ(descriptors[alt][1], 0x04);
    EXPECT_EQ(descriptors[alt][2], 0);  // the function's own interface 0
    EXPECT_EQ(descriptors[alt][3], alt);
    EXPECT_EQ(descriptors[alt][5], 0xFE);
    // String numbers start at 1 because 0 means "no string" in a USB descriptor, so alternate 0
    // refers to string 1 and alternate 1 to string 2.
    EXPECT_EQ(descriptors[alt][8], alt + 1);  // its string in the function's table
  }
  EXPECT_EQ(descriptors[2], model.functional);
  // The two layouts one after the other, each ended by its NUL.
  const std::string first = "@Internal Flash  /0x08000000/04*016Kg";
  // Searched for rather than read at a fixed offset, as the string block has a header before its
  // text.
  const auto at = std::search(dfu.strings.begin(), dfu.strings.end(), first.begin(), first.end());
  ASSERT_NE(at, dfu.strings.end());
  const auto after = static_cast<std::size_t>(at - dfu.strings.begin()) + first.size();
  EXPECT_EQ(dfu.strings[after], 0);
  EXPECT_EQ(dfu.strings[after + 1], '@');
}

// In the last descriptor of the DFU function, byte 2 holds the attributes, after the length and
// the type. The value passed in lacks the upload bit and must arrive unchanged.
TEST(GadgetPlan, ABootLoaderThatRefusesUploadSaysSoInItsFunctionalDescriptor) {
  const auto model = boot_loader(dfu::kCanDownload | dfu::kWillDetach);
  const auto plan = plan_gadget(model.device, model.configuration, model.strings);
  ASSERT_TRUE(plan);
  EXPECT_EQ(full_speed(plan->functions[0])[2][2], dfu::kCanDownload | dfu::kWillDetach);
}

TEST(GadgetPlan, ASerialPortIsOneInterfaceWithoutCdcClassDescriptors) {
  const auto model = serial_device_descriptors({0x2341, 0x0064, 0x0100, "KELO", "KELO Vostrel", "KV-000001"});
  const auto plan = plan_gadget(model.device, model.configuration, model.strings);
  ASSERT_TRUE(plan) << plan.error();
  ASSERT_EQ(plan->functions.size(), 1u);
  const auto descriptors = full_speed(plan->functions[0]);
  // One interface, one filler and three endpoints.
  ASSERT_EQ(descriptors.size(), 5u);
  // Byte by byte: length 9, type interface, number 0, alternate 0, three endpoints, class,
  // subclass and protocol 2/2/1, no string.
  EXPECT_EQ(descriptors[0], (std::vector<std::uint8_t>{9, 0x04, 0, 0, 3, 0x02, 0x02, 0x01, 0}));
  EXPECT_EQ(descriptors[1], (std::vector<std::uint8_t>{3, 0x09, 0}));  // the filler cdc_acm skips
  EXPECT_EQ(descriptors[2][2], 0x81);                                  // ep1: notifications in
  EXPECT_EQ(descriptors[2][3], 0x03);
  EXPECT_EQ(descriptors[3][2], 0x82);  // ep2: bulk in
  EXPECT_EQ(descriptors[4][2], 0x03);  // ep3: bulk out
  EXPECT_EQ(descriptors[4][4], 64);    // full speed
  // Type 0x24 marks a class-specific interface descriptor, the kind that must not appear here.
  for (const auto& descriptor : descriptors) EXPECT_NE(descriptor[1], 0x24);
  // High speed: 512-byte bulk packets.
  const auto& all = plan->functions[0].descriptors;
  // The block ends with a seven-byte high-speed endpoint descriptor. Its packet size sits in the
  // two bytes before the final interval byte, low byte first: 0x00, 0x02 is 0x0200, or 512.
  EXPECT_EQ(all[all.size() - 3], 0x00);
  EXPECT_EQ(all[all.size() - 2], 0x02);
}

TEST(GadgetPlan, AMalformedConfigurationIsRefused) {
  auto model = boot_loader();
  // Byte 9 is the length byte of the first descriptor after the nine-byte configuration header.
  model.configuration[9] = 40;  // the first descriptor runs past the end
  EXPECT_FALSE(plan_gadget(model.device, model.configuration, model.strings));
  EXPECT_FALSE(plan_gadget(std::vector<std::uint8_t>(5, 0), model.configuration, model.strings));
}

}  // namespace
}  // namespace kelo::sim::gadget
