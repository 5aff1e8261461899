/*
 * Gives the port lookups a made-up list of serial ports and checks what they recognise. One table
 * holds the vendor and product ids that count as a controller, another the ports that must be
 * ignored. Single tests then cover failed listings, the order of choice, a missing serial number
 * and the search for a boot port. The last one checks the JSON text of a device record by itself.
 */
#include <gtest/gtest.h>

#include "device/serial/discovery.h"
#include "host/commands/device_records_json.h"
#include "tests/support/listing_serial_backend.h"

namespace kelo {
namespace {

using device::DeviceStatus;
using device::DeviceType;
using test::usb_port;

struct IdentityCase {
  std::uint16_t vid;
  std::uint16_t pid;
  DeviceType type;
  DeviceStatus status;
  bool is_dfu;
};

class ControllerIdentity : public testing::TestWithParam<IdentityCase> {};

TEST_P(ControllerIdentity, IsRecognisedAndDescribed) {
  const auto& c = GetParam();
  test::ListingSerialBackend serial;
  serial.ports = {usb_port("/dev/ttyACM3", c.vid, c.pid, "A1B2")};

  auto found = device::locate_device(serial);

  ASSERT_TRUE(found);
  EXPECT_EQ(found->first.deviceModel, "Kelo");
  EXPECT_EQ(found->first.deviceType, c.type);
  EXPECT_EQ(found->first.status, c.status);
  EXPECT_EQ(found->first.serial, "A1B2");
  EXPECT_FALSE(found->first.version);
  EXPECT_FALSE(found->first.updatedAt);
  // The port is expected without a USB path, since only the name and the boot flag are given here.
  EXPECT_EQ(found->second, (device::DevicePort{"/dev/ttyACM3", c.is_dfu}));
}

// The product id selects the type under both vendor ids: 0x0064 is Lumo, 0x0164 Vanta, 0x0264
// Ostrix. Only 0x2341 has the boot identity 0x0364, which does not tell the type, so type and
// status are both Unknown.
INSTANTIATE_TEST_SUITE_P(
    Table, ControllerIdentity,
    testing::Values(IdentityCase{0x2341, 0x0064, DeviceType::Lumo, DeviceStatus::NotConfigured, false},
                    IdentityCase{0x2341, 0x0164, DeviceType::Vanta, DeviceStatus::NotConfigured, false},
                    IdentityCase{0x2341, 0x0264, DeviceType::Ostrix, DeviceStatus::NotConfigured, false},
                    IdentityCase{0x2341, 0x0364, DeviceType::Unknown, DeviceStatus::Unknown, true},
                    IdentityCase{0x35D1, 0x0064, DeviceType::Lumo, DeviceStatus::NotConfigured, false},
                    IdentityCase{0x35D1, 0x0164, DeviceType::Vanta, DeviceStatus::NotConfigured, false},
                    IdentityCase{0x35D1, 0x0264, DeviceType::Ostrix, DeviceStatus::NotConfigured, false}));

struct IgnoredCase {
  const char* what;
  device::SerialPortInfo port;
};

class IgnoredPort : public testing::TestWithParam<IgnoredCase> {};

TEST_P(IgnoredPort, IsNotAController) {
  test::ListingSerialBackend serial;
  serial.ports = {GetParam().port};
  EXPECT_FALSE(device::locate_device(serial));
  EXPECT_FALSE(device::locate_boot_port(serial));
}

// The port that is not USB carries the ids of a Lumo, 0x2341 and 0x0064, so ids alone must not be
// enough.
INSTANTIATE_TEST_SUITE_P(
    Table, IgnoredPort,
    testing::Values(IgnoredCase{"second vendor has no boot identity",
                                usb_port("/dev/ttyACM0", 0x35D1, 0x0364)},
                    IgnoredCase{"not a USB port", {"/dev/ttyS0", false, 0x2341, 0x0064, std::nullopt}},
                    IgnoredCase{"other vendor", usb_port("/dev/ttyUSB0", 0x0403, 0x6001)},
                    IgnoredCase{"known vendor, other product", usb_port("/dev/ttyACM1", 0x2341, 0x0043)}),
    [](const auto& info) {
      std::string name = info.param.what;
      // GoogleTest accepts only letters, digits and underscores here, so "not a USB port" becomes
      // not_a_USB_port. Names must still differ after this. The cast is needed because isalnum is
      // undefined for a negative char.
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(LocateDevice, NoPortsOrFailedListingFindNothing) {
  test::ListingSerialBackend serial;
  EXPECT_FALSE(device::locate_device(serial));
  // A port that would match is listed before the failure is switched on, so finding nothing can
  // only come from the failed listing.
  serial.ports = {usb_port("/dev/ttyACM0", 0x2341, 0x0064)};
  serial.listing_fails = true;
  EXPECT_FALSE(device::locate_device(serial));
  EXPECT_FALSE(device::locate_boot_port(serial));
}

TEST(LocateDevice, FirstControllerInListingOrderWins) {
  test::ListingSerialBackend serial;
  // The boot-mode port ttyACM7 stands before the normal ttyACM2: neither the lower number nor
  // normal mode may change the choice, and the unrelated port in front is passed over.
  serial.ports = {{"/dev/ttyS0", false, 0, 0, std::nullopt},
                  usb_port("/dev/ttyACM7", 0x2341, 0x0364),
                  usb_port("/dev/ttyACM2", 0x2341, 0x0064)};
  auto found = device::locate_device(serial);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->second, (device::DevicePort{"/dev/ttyACM7", true}));
}

TEST(LocateDevice, MissingSerialNumberIsAHyphen) {
  test::ListingSerialBackend serial;
  serial.ports = {usb_port("COM7", 0x2341, 0x0164, std::nullopt)};
  auto found = device::locate_device(serial);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->first.serial, "-");
  // With a port given, the text is an array of the device and then the port. Absent optional
  // values are written as null, but the serial is already a hyphen in the record.
  EXPECT_EQ(host::to_json(found->first, found->second),
            R"([{"deviceModel":"Kelo","deviceType":"Vanta","serial":"-","status":"NotConfigured",)"
            R"("version":null,"updatedAt":null},{"portName":"COM7","isDfu":false,"usbPath":null}])");
}

TEST(LocateBootPort, SkipsNormalModeControllers) {
  test::ListingSerialBackend serial;
  serial.ports = {usb_port("/dev/ttyACM0", 0x2341, 0x0064), usb_port("/dev/ttyACM1", 0x2341, 0x0364)};
  // An empty result compares unequal to a port, so this line also fails cleanly when nothing is
  // found.
  EXPECT_EQ(device::locate_boot_port(serial), (device::DevicePort{"/dev/ttyACM1", true}));
}

TEST(DeviceRecords, JsonEscapesTextsAndReplacesInvalidUtf8) {
  // The serial holds a quote, a backslash and the byte FF, which never occurs in UTF-8 and must
  // come out as U+FFFD. Raw literals keep escapes as they are, so those three bytes need an
  // ordinary literal between them.
  device::DeviceInfo info{"Kelo", DeviceType::Lumo, "a\"b\\\xff", DeviceStatus::UpToDate,
                          "1.0",  std::nullopt};
  EXPECT_EQ(host::to_json(info), R"({"deviceModel":"Kelo","deviceType":"Lumo","serial":"a\"b\\)"
                                 "\xEF\xBF\xBD"
                                 R"(","status":"UpToDate","version":"1.0","updatedAt":null})");
}

}  // namespace
}  // namespace kelo
