// Which device-tree node's driver belongs to a USB device that libusb
// lists: the node with its IDs at its place, and no guess when two fit.
#include "cli/diagnose/bound_driver.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelo::cli {
namespace {

host::UsbDriverBinding tree_node(std::uint16_t pid, std::optional<std::string> path,
                                 std::optional<std::string> service) {
  return {0x2341, pid, std::move(path), "USB\\VID_2341&PID_....\\x", std::move(service)};
}

constexpr const char* kHost = "PCIROOT(0)#PCI(1400)#USBROOT(0)";

std::string at(const char* ports) { return std::string(kHost) + ports; }

// A boot loader with WinUSB, a controller in normal mode, and a boot loader
// without a driver on another port.
const std::vector<host::UsbDriverBinding> kTree = {
    tree_node(0x0364, at("-3"), "WinUSB"),
    tree_node(0x0064, at("-4"), "usbccgp"),
    tree_node(0x0364, at("-1.2"), std::nullopt),
};

struct MatchCase {
  const char* name;
  std::vector<host::UsbDriverBinding> tree;
  std::uint16_t pid;
  std::optional<std::string> usb_path;
  BoundDriver expected;
};

class BoundDriverOf : public testing::TestWithParam<MatchCase> {};

TEST_P(BoundDriverOf, TheNodeOfTheDeviceAlone) {
  const auto& param = GetParam();
  EXPECT_EQ(bound_driver_of(param.tree, 0x2341, param.pid, param.usb_path), param.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoundDriverOf,
    testing::Values(
        MatchCase{"SameIdsAndPlace", kTree, 0x0364, at("-3"), {BoundDriver::State::Bound, "WinUSB"}},
        MatchCase{"NodeWithoutDriver", kTree, 0x0364, at("-1.2"), {BoundDriver::State::NoneBound, {}}},
        MatchCase{"OtherIdsAtThatPlace", kTree, 0x0164, at("-3"), {}},
        MatchCase{"NoNodeAtThatPlace", kTree, 0x0064, at("-5"), {}},
        MatchCase{"WithoutPlaceTheOneNodeWithTheIds",
                  kTree,
                  0x0064,
                  std::nullopt,
                  {BoundDriver::State::Bound, "usbccgp"}},
        MatchCase{"WithoutPlaceTwoNodesWithTheIds", kTree, 0x0364, std::nullopt, {}},
        MatchCase{"TwoNodesAtOnePlace",
                  {tree_node(0x0364, at("-3"), "WinUSB"), tree_node(0x0364, at("-3"), "usbser")},
                  0x0364,
                  at("-3"),
                  {}},
        MatchCase{"NoTree", {}, 0x0364, at("-3"), {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelo::cli
