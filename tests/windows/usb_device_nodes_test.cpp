// The device tree walk of Windows' port paths. Under Wine there are no USB
// devices: the walk answers "nothing" for ports and devices that are not
// there, and what it lists is only USB devices' own nodes.
#include "device/os/windows/usb_device_nodes.h"

#include <gtest/gtest.h>

#include <cctype>

#include "device/os/serial_port_usb_path.h"
#include "device/os/usb_device_port_path.h"

namespace kelo::device {
namespace {

TEST(UsbDeviceNodes, ListsOnlyUsbDevicesThemselves) {
  for (const auto& node : present_usb_device_nodes()) {
    std::string id = node.instance_id;
    for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(id.starts_with("USB\\")) << id;
    EXPECT_EQ(id.find("&MI_"), std::string::npos) << id;
  }
}

TEST(UsbDeviceNodes, NothingForPortsThatAreNotThere) {
  for (const char* port : {"COM250", "\\\\.\\COM251", "", "not a port"}) {
    EXPECT_EQ(usb_device_above_serial_port(port), std::nullopt) << port;
    EXPECT_EQ(serial_port_usb_path(port), std::nullopt) << port;
  }
}

TEST(UsbDeviceNodes, NothingForADeviceThatIsNotThere) {
  const std::uint8_t ports[] = {3, 2};
  EXPECT_EQ(usb_device_port_path(1, ports, {0x0000, 0x0000}), std::nullopt);
}

}  // namespace
}  // namespace kelo::device
