/*
 * Pins down the text form of a USB port path in both directions: building it from a bus number and
 * hub ports, and recognising it in a sysfs entry name. Accepted names come back unchanged, and
 * other names give an empty optional.
 */
#include "device/usb_port_path.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelo::device {
namespace {

TEST(UsbPortPath, BusThenHubPortsFromTheRoot) {
  EXPECT_EQ(format_usb_port_path(1, std::vector<std::uint8_t>{4}), "1-4");
  EXPECT_EQ(format_usb_port_path(3, std::vector<std::uint8_t>{1, 2, 7}), "3-1.2.7");
}

struct NameCase {
  const char* name;
  std::optional<std::string> path;
};

class UsbPortPathFromName : public testing::TestWithParam<NameCase> {};

TEST_P(UsbPortPathFromName, OnlyDeviceFolderNamesArePaths) {
  EXPECT_EQ(usb_port_path_from_name(GetParam().name), GetParam().path);
}

// A colon marks an interface such as 1-4:1.0 rather than a device, so it is refused, as are names
// with a missing number beside a dash or dot.
INSTANTIATE_TEST_SUITE_P(SysfsNames, UsbPortPathFromName,
                         testing::Values(NameCase{"1-4", "1-4"}, NameCase{"3-1.2", "3-1.2"},
                                         NameCase{"12-10.3.1", "12-10.3.1"}, NameCase{"usb1", std::nullopt},
                                         NameCase{"1-4:1.0", std::nullopt}, NameCase{"ttyACM0", std::nullopt},
                                         NameCase{"1-", std::nullopt}, NameCase{"-4", std::nullopt},
                                         NameCase{"1-4.", std::nullopt}, NameCase{"1-4..2", std::nullopt},
                                         NameCase{"0000:00:14.0", std::nullopt}, NameCase{"", std::nullopt}));

}  // namespace
}  // namespace kelo::device
