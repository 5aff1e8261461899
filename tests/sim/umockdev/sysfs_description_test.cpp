/*
 * Checks the parser that turns raw USB descriptor bytes into a summary, and the functions that
 * write a device and its tty as umockdev description text. One byte array feeds all but the tty
 * test: it is parsed whole, cut short or altered, and the summary then goes with a record of the
 * same bytes into the text function. The edits address bytes by position, so changing the array
 * means recounting 18 (configuration), 45 (functional descriptor) and 54 (interface 1).
 */
#include "sim/umockdev/sysfs_description.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "sim/umockdev/usb_descriptor_summary.h"

namespace kelo::sim::umockdev {
namespace {

using testing::HasSubstr;
using testing::Not;

// A boot loader: DFU interface 0 (two alternate settings, functional
// descriptor after the last), then a CDC pair on interfaces 1 and 2.
const std::vector<std::uint8_t> kBootLoader = {
    0x12, 0x01, 0x00, 0x02, 0xef, 0x02, 0x01, 0x40, 0x41, 0x23, 0x64, 0x03, 0x00, 0x02, 0x01, 0x02, 0x03,
    0x01, 0x09, 0x02, 0x45, 0x00, 0x03, 0x01, 0x00, 0x80, 0x32, 0x09, 0x04, 0x00, 0x00, 0x00, 0xfe, 0x01,
    0x02, 0x04, 0x09, 0x04, 0x00, 0x01, 0x00, 0xfe, 0x01, 0x02, 0x05, 0x09, 0x21, 0x0b, 0xff, 0x00, 0x00,
    0x08, 0x1a, 0x01, 0x09, 0x04, 0x01, 0x00, 0x01, 0x02, 0x02, 0x01, 0x00, 0x05, 0x24, 0x00, 0x10, 0x01,
    0x07, 0x05, 0x83, 0x03, 0x10, 0x00, 0x10, 0x09, 0x04, 0x02, 0x00, 0x02, 0x0a, 0x00, 0x00, 0x00,
};

TEST(DescriptorSummary, NamesEachInterfaceOnceAtItsFirstAlternateSetting) {
  const auto summary = summarise_descriptors(kBootLoader);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->vendor_id, 0x2341);
  EXPECT_EQ(summary->product_id, 0x0364);
  EXPECT_EQ(summary->bcd_device, 0x0200);
  EXPECT_EQ(summary->configuration_value, 1);
  // The array has four interface descriptors, but two share number 0 as alternate settings, which
  // leaves three entries.
  ASSERT_EQ(summary->interfaces.size(), 3u);
  EXPECT_EQ(summary->interfaces[0].interface_class, 0xfe);
  EXPECT_EQ(summary->interfaces[1].number, 1);
  EXPECT_EQ(summary->interfaces[1].endpoints, 1);
  EXPECT_EQ(summary->interfaces[2].interface_class, 0x0a);
  // Interface 1 has the communications class 0x02; interface 2 is only its data half.
  EXPECT_EQ(serial_interface_number(*summary), 1);
}

TEST(DescriptorSummary, BrokenBytesGiveWhatCanBeRead) {
  // Ten bytes are less than the 18 of a device descriptor, so there is no summary at all.
  EXPECT_FALSE(
      summarise_descriptors(std::vector<std::uint8_t>(kBootLoader.begin(), kBootLoader.begin() + 10)));
  auto wrong_type = kBootLoader;
  // Byte 1 is the descriptor type, and 2 means a configuration, not a device.
  wrong_type[1] = 0x02;
  EXPECT_FALSE(summarise_descriptors(wrong_type));

  // A configuration cut short, or with a zero-length descriptor inside,
  // ends the interface list there.
  const auto cut =
      summarise_descriptors(std::vector<std::uint8_t>(kBootLoader.begin(), kBootLoader.begin() + 40));
  ASSERT_TRUE(cut);
  // The cut falls four bytes into the interface descriptor that starts at 36; only the one at 27
  // is whole.
  EXPECT_EQ(cut->interfaces.size(), 1u);
  auto zero_length = kBootLoader;
  // Byte 45 is the functional descriptor's length. Interfaces 1 and 2 lie behind it and are not
  // reached.
  zero_length[45] = 0;
  const auto stopped = summarise_descriptors(zero_length);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->interfaces.size(), 1u);
  // No configuration at all: a device without interfaces; its serial
  // function gets interface 0.
  const auto bare =
      summarise_descriptors(std::vector<std::uint8_t>(kBootLoader.begin(), kBootLoader.begin() + 18));
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->interfaces.empty());
  EXPECT_EQ(serial_interface_number(*bare), 0);
}

TEST(SysfsDescription, UsbDeviceCarriesIdentityAndRawDescriptors) {
  const auto summary = *summarise_descriptors(kBootLoader);
  const UsbDeviceRecord record{3, 7, "Arduino", "KELO boot\nloader", "ABC123", kBootLoader};
  const std::string text = usb_device_description(record, summary, 1);
  EXPECT_THAT(text, HasSubstr("P: /devices/pci0000:00/0000:00:14.0/usb1/1-3\nN: bus/usb/001/007\n"));
  EXPECT_THAT(text, HasSubstr("A: idVendor=2341\nA: idProduct=0364\n"));
  // Linux counts USB minors from 0 while device numbers start at 1, so device 7 on bus 1 has minor
  // 6.
  EXPECT_THAT(text, HasSubstr("A: devnum=7\nA: dev=189:6\n"));
  EXPECT_THAT(text, HasSubstr("A: serial=ABC123\n"));
  // The format has one entry per line, so the newline in the product name has to become a space.
  EXPECT_THAT(text, HasSubstr("A: product=KELO boot loader\n"));
  EXPECT_THAT(text, HasSubstr("H: descriptors=12010002EF020140412364030002010203010902"));
  EXPECT_THAT(text, HasSubstr("P: /devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.1\n"));
  EXPECT_THAT(text, HasSubstr("A: bNumInterfaces= 3\n"));
}

TEST(SysfsDescription, SerialFunctionTheDescriptorsDoNotNameGetsAnInterface) {
  // The first 54 bytes end with the functional descriptor, leaving interface 0 alone.
  const std::vector<std::uint8_t> dfu_only(kBootLoader.begin(), kBootLoader.begin() + 54);
  auto shortened = dfu_only;
  shortened[20] = 54 - 18;  // wTotalLength without the CDC pair
  const auto summary = *summarise_descriptors(shortened);
  // No serial interface is described, so it gets the number after the last one, 0 + 1.
  ASSERT_EQ(serial_interface_number(summary), 1);
  const std::string text = usb_device_description({1, 2, "", "", std::nullopt, shortened}, summary, 1);
  EXPECT_THAT(text, HasSubstr("/1-1:1.1\nE: DEVTYPE=usb_interface\nE: SUBSYSTEM=usb\nE: DRIVER=cdc_acm\n"));
  // One described interface plus the added one. The configuration's own count byte still says 3,
  // so the text cannot be copying it.
  EXPECT_THAT(text, HasSubstr("A: bNumInterfaces= 2\n"));
  EXPECT_THAT(text, Not(HasSubstr("A: serial=")));
  EXPECT_THAT(text, Not(HasSubstr("A: manufacturer=")));
}

TEST(SysfsDescription, TtyLinksToItsInterfaceAndHasNoNodeLine) {
  const std::string text = tty_description(2, 1, "ttyACM3", 3);
  EXPECT_THAT(text, HasSubstr("P: /devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.1/tty/ttyACM3\n"));
  EXPECT_THAT(text, HasSubstr("E: DEVNAME=/dev/ttyACM3\n"));
  // From the ttyACM3 folder, three steps up lead to 1-2, and the link then goes down into 1-2:1.1.
  EXPECT_THAT(text, HasSubstr("A: dev=166:3\nL: device=../../../1-2:1.1\n"));
  EXPECT_THAT(text, Not(HasSubstr("N: ")));
  EXPECT_EQ(tty_syspath(2, 1, "ttyACM3"),
            "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.1/tty/ttyACM3");
  // Bus and device numbers are padded to three digits.
  EXPECT_EQ(usb_device_node(12), "/dev/bus/usb/001/012");
}

}  // namespace
}  // namespace kelo::sim::umockdev
