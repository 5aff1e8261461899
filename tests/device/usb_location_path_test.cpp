/*
 * Checks the functions that turn Windows location paths and instance IDs into a port path such as
 * "PCIROOT(0)#PCI(1400)#USBROOT(0)-3.2". The first two suites cover parsing one string, the last
 * two searching a list of device nodes. That search starts either from a serial port's instance ID
 * or from the vendor, product and port numbers on the libusb side. For a controller in kBench both
 * must give the same text, so that the two views can be matched. An unknown or ambiguous device
 * gives no path rather than a guess.
 */
#include "device/usb_location_path.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelo::device {
namespace {

struct LocationCase {
  const char* text;
  std::optional<std::string> path;  // as formatted, when the text is a device's location
};

class UsbLocationFromPath : public testing::TestWithParam<LocationCase> {};

// Formatting the parsed location checks host and ports in one comparison: the text up to USBROOT
// is kept, then come a hyphen and the ports joined by dots, so #USB(3)#USB(2) becomes -3.2.
TEST_P(UsbLocationFromPath, OnlyDevicesBelowARootHubHaveALocation) {
  const auto location = usb_location_from_path(GetParam().text);
  // Both sides are dereferenced below, so a mismatch has to end the test here.
  ASSERT_EQ(location.has_value(), GetParam().path.has_value());
  if (location) EXPECT_EQ(format_usb_location(*location), *GetParam().path);
}

// The whole text has to match: a trailing '#', an empty or non-numeric port, or an element after
// the ports such as USBMI rejects it. Port 12 is accepted, 0 and 256 are not. Three ports in a row
// pass, eight are too many.
INSTANTIATE_TEST_SUITE_P(
    LocationPaths, UsbLocationFromPath,
    testing::Values(
        LocationCase{"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(3)", "PCIROOT(0)#PCI(1400)#USBROOT(0)-3"},
        LocationCase{"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(3)#USB(2)", "PCIROOT(0)#PCI(1400)#USBROOT(0)-3.2"},
        LocationCase{"PCIROOT(0)#PCI(0801)#PCI(0003)#USBROOT(1)#USB(12)#USB(1)#USB(4)",
                     "PCIROOT(0)#PCI(0801)#PCI(0003)#USBROOT(1)-12.1.4"},
        LocationCase{"PCIROOT(0)#PCI(1400)#USBROOT(0)", std::nullopt},                         // the root hub
        LocationCase{"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(3)#USBMI(0)", std::nullopt},         // an interface
        LocationCase{"ACPI(_SB_)#ACPI(PCI0)#ACPI(XHC_)#ACPI(RHUB)#ACPI(HS03)", std::nullopt},  // no USBROOT
        LocationCase{"USBROOT(0)#USB(3)", std::nullopt},                       // no host controller
        LocationCase{"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(0)", std::nullopt},  // ports count from 1
        LocationCase{"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(256)", std::nullopt},
        LocationCase{"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB()", std::nullopt},
        LocationCase{"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(3x)", std::nullopt},
        LocationCase{"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(3)#", std::nullopt},
        LocationCase{"PCIROOT(0)#PCI(1400)#USBROOT(x)#USB(3)", std::nullopt},
        LocationCase{
            "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(1)#USB(1)#USB(1)#USB(1)#USB(1)#USB(1)#USB(1)#USB(1)",
            std::nullopt},  // deeper than USB allows
        LocationCase{"", std::nullopt}));

struct IdsCase {
  const char* instance_id;
  // Empty when the text is not a USB instance ID with both numbers.
  std::optional<UsbIds> ids;
};

class UsbIdsFromInstanceId : public testing::TestWithParam<IdsCase> {};

TEST_P(UsbIdsFromInstanceId, ReadsVendorAndProduct) {
  EXPECT_EQ(usb_ids_from_instance_id(GetParam().instance_id), GetParam().ids);
}

// Letter case does not matter, and the part after the IDs may be missing or name an interface
// (MI_00). Each ID needs four hexadecimal digits, so VID_23 and PID_00G4 fail, as does a prefix
// other than USB, even with valid IDs behind it.
INSTANTIATE_TEST_SUITE_P(
    InstanceIds, UsbIdsFromInstanceId,
    testing::Values(IdsCase{"USB\\VID_2341&PID_0064\\KV-000001", UsbIds{0x2341, 0x0064}},
                    IdsCase{"usb\\vid_35d1&pid_0164\\5&1a2b3c&0&3", UsbIds{0x35D1, 0x0164}},
                    IdsCase{"USB\\VID_2341&PID_0364", UsbIds{0x2341, 0x0364}},
                    IdsCase{"USB\\VID_2341&PID_0064&MI_00\\6&1&0&0000", UsbIds{0x2341, 0x0064}},
                    IdsCase{"USB\\ROOT_HUB30\\4&1&0&0", std::nullopt},
                    IdsCase{"HID\\VID_2341&PID_0064\\7&1", std::nullopt},
                    IdsCase{"USB\\VID_23&PID_0064\\x", std::nullopt},
                    IdsCase{"USB\\VID_2341&PID_00G4\\x", std::nullopt}, IdsCase{"", std::nullopt}));

// Host prefixes without ports. Both end in USBROOT(0), so the PCI part alone tells equal port
// numbers on the two hosts apart.
constexpr const char* kHostA = "PCIROOT(0)#PCI(1400)#USBROOT(0)";
constexpr const char* kHostB = "PCIROOT(0)#PCI(0801)#PCI(0003)#USBROOT(0)";

UsbDeviceNode node(std::string id, std::vector<std::string> paths) {
  return {std::move(id), std::move(paths)};
}

// Builds inputs as well as expected results: "#USB(3)" gives a location path as Windows writes it,
// "-3" the formatted port path.
std::string at(const char* host, const char* ports) { return std::string(host) + ports; }

// A bench: a controller in normal mode and one in its boot loader on the
// same ports of two host controllers, a hub, and a mouse.
const std::vector<UsbDeviceNode> kBench = {
    node("USB\\VID_2341&PID_0064\\KV-000001",
         {"ACPI(_SB_)#ACPI(PCI0)#ACPI(XHC_)#ACPI(RHUB)#ACPI(HS03)", at(kHostA, "#USB(3)")}),
    node("USB\\VID_2341&PID_0364\\KV-000002", {at(kHostB, "#USB(3)")}),
    node("USB\\VID_05E3&PID_0610\\5&1", {at(kHostA, "#USB(1)")}),
    node("USB\\VID_046D&PID_C077\\6&2", {at(kHostA, "#USB(1)#USB(2)")}),
    node("USB\\ROOT_HUB30\\4&1", {kHostA}),
};

struct NodeCase {
  const char* name;
  std::vector<UsbDeviceNode> nodes;
  // The node to look up; it need not be in `nodes`.
  const char* instance_id;
  std::optional<std::string> path;
};

class PortPathOfNode : public testing::TestWithParam<NodeCase> {};

// A path is returned only if no other node in the list has it too, since a shared one would not
// identify the device.
TEST_P(PortPathOfNode, UniquePathsOnly) {
  EXPECT_EQ(port_path_of_node(GetParam().nodes, GetParam().instance_id), GetParam().path);
}

// Takes the list by value, so the extra node goes into a copy and kBench stays the same for the
// other cases.
std::vector<UsbDeviceNode> with(std::vector<UsbDeviceNode> nodes, UsbDeviceNode extra) {
  nodes.push_back(std::move(extra));
  return nodes;
}

// The first controller lists an ACPI path before its PCI one. The ACPI path holds no USB location,
// so the search moves on and returns "-3" on host A. The boot loader on port 3 of host B does not
// clash with it, but an added node on port 3 of host A does, and the result is empty.
INSTANTIATE_TEST_SUITE_P(
    SerialSide, PortPathOfNode,
    testing::Values(NodeCase{"FirstUsbLocationOfTheNode", kBench, "USB\\VID_2341&PID_0064\\KV-000001",
                             at(kHostA, "-3")},
                    NodeCase{"InstanceIdWithoutRegardToCase", kBench, "usb\\vid_2341&pid_0064\\kv-000001",
                             at(kHostA, "-3")},
                    NodeCase{"BehindAHub", kBench, "USB\\VID_046D&PID_C077\\6&2", at(kHostA, "-1.2")},
                    NodeCase{"UnknownNode", kBench, "USB\\VID_2341&PID_0064\\KV-000009", std::nullopt},
                    NodeCase{"RootHub", kBench, "USB\\ROOT_HUB30\\4&1", std::nullopt},
                    NodeCase{"NodeWithoutLocation", with(kBench, node("USB\\VID_2341&PID_0164\\KV-3", {})),
                             "USB\\VID_2341&PID_0164\\KV-3", std::nullopt},
                    NodeCase{"PathSharedWithAnotherNode",
                             with(kBench, node("USB\\VID_2341&PID_0164\\KV-3", {at(kHostA, "#USB(3)")})),
                             "USB\\VID_2341&PID_0064\\KV-000001", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct DeviceCase {
  const char* name;
  std::vector<UsbDeviceNode> nodes;
  UsbIds ids;
  // Port numbers from the root hub down to the device: {1, 2} is port 2 of the hub on port 1. They
  // don't say which host controller the chain belongs to.
  std::vector<std::uint8_t> ports;
  std::optional<std::string> path;
};

class PortPathOfDevice : public testing::TestWithParam<DeviceCase> {};

// IDs and the complete port chain must both match, and in exactly one node, because the host
// controller has to be worked out from the match.
TEST_P(PortPathOfDevice, TheOneMatchingNode) {
  EXPECT_EQ(port_path_of_device(GetParam().nodes, GetParam().ids, GetParam().ports), GetParam().path);
}

// ShorterChain asks for the mouse's IDs at {1}, where the hub sits, and finds nothing: part of a
// chain is no match. With a second 2341:0064 device on port 3 of host B, IDs and ports fit two
// nodes, so neither host is chosen.
INSTANTIATE_TEST_SUITE_P(
    LibusbSide, PortPathOfDevice,
    testing::Values(
        // The same ports on two host controllers: the IDs tell them apart.
        DeviceCase{"NormalModeController", kBench, {0x2341, 0x0064}, {3}, at(kHostA, "-3")},
        DeviceCase{"BootLoader", kBench, {0x2341, 0x0364}, {3}, at(kHostB, "-3")},
        DeviceCase{"BehindAHub", kBench, {0x046D, 0xC077}, {1, 2}, at(kHostA, "-1.2")},
        DeviceCase{"OtherPorts", kBench, {0x2341, 0x0064}, {4}, std::nullopt},
        DeviceCase{"OtherIds", kBench, {0x2341, 0x0164}, {3}, std::nullopt},
        DeviceCase{"ShorterChain", kBench, {0x046D, 0xC077}, {1}, std::nullopt},
        DeviceCase{"AlikeDevicesOnTheSamePortsOfTwoHosts",
                   with(kBench, node("USB\\VID_2341&PID_0064\\KV-000004", {at(kHostB, "#USB(3)")})),
                   {0x2341, 0x0064},
                   {3},
                   std::nullopt},
        DeviceCase{"NoNodes", {}, {0x2341, 0x0064}, {3}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelo::device
