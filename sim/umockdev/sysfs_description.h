#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "sim/umockdev/usb_descriptor_summary.h"

namespace kelo::sim::umockdev {

// How the kernel would describe an attached USB device in sysfs, written in
// umockdev's text format ("P:", "N:", "E:", "A:", "H:", "L:" lines). All
// devices sit on bus 1 behind one root hub, each on its own hub port.
struct UsbDeviceRecord {
  int hub_port = 1;  // sysfs name "1-<hub_port>"
  int devnum = 2;    // /dev/bus/usb/001/<devnum>; the root hub is 1
  std::string manufacturer;
  std::string product;
  std::optional<std::string> serial_number;
  std::span<const std::uint8_t> descriptors;  // device descriptor, then every configuration
};

// The interface a serial function's tty hangs below: the device's first CDC
// interface, or a number after the last interface when the descriptors name
// none (a boot loader that only describes its DFU interface).
int serial_interface_number(const DescriptorSummary& summary);

std::string root_hub_description();
// The device and one entry per interface (alternate setting 0). With
// serial_interface set, that interface is listed as bound to cdc_acm even
// when the descriptors do not name it.
std::string usb_device_description(const UsbDeviceRecord& device, const DescriptorSummary& summary,
                                   std::optional<int> serial_interface);
// A tty (ttyACM<n>) below an interface of the device. It has no "N:" line:
// its /dev node is a pty the testbed makes itself.
std::string tty_description(int hub_port, int interface_number, const std::string& tty_name, int minor);

// The ttyACM driver's minor of a tty name: the number it ends in.
int tty_minor(const std::string& tty_name);
constexpr int kAcmMajor = 166;

std::string usb_device_syspath(int hub_port);
std::string usb_interface_syspath(int hub_port, int interface_number);
std::string tty_syspath(int hub_port, int interface_number, const std::string& tty_name);
std::string usb_device_node(int devnum);  // "/dev/bus/usb/001/<devnum>"

}  // namespace kelo::sim::umockdev
