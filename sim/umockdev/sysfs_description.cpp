/*
 * Builds the text records that describe a root hub, USB devices, their interfaces and their ttys
 * to umockdev. The device, interface and tty records take their paths from the same helpers that
 * the syspath functions use with /sys in front, so a change to a helper moves both together. A
 * device's text holds the device record, then one record per interface; a tty's record hangs below
 * one of those interface paths. A blank line ends each record, and the functions keep no state.
 */
#include "sim/umockdev/sysfs_description.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "sim/kelo_sim/text_format.h"

namespace kelo::sim::umockdev {

namespace {

constexpr const char* kHostController = "/devices/pci0000:00/0000:00:14.0";
constexpr std::uint8_t kCdcControlClass = 0x02;
constexpr std::uint8_t kCdcDataClass = 0x0a;
constexpr int kUsbDeviceMajor = 189;

std::string device_path(int hub_port) { return text_format("%s/usb1/1-%d", kHostController, hub_port); }

// Port 3 and interface 0 give a path ending in usb1/1-3/1-3:1.0: the interface's directory lies
// inside the device's and repeats its name.
std::string interface_path(int hub_port, int interface_number) {
  return text_format("%s/1-%d:1.%d", device_path(hub_port).c_str(), hub_port, interface_number);
}

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const auto byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0f];
  }
  return text;
}

// A sysfs attribute holds one line; a newline inside a string would end it.
std::string one_line(const std::string& text) {
  std::string line = text;
  std::ranges::replace(line, '\n', ' ');
  return line;
}

// The serial flag forces the cdc_acm driver line whatever the interface's class is; otherwise the
// two CDC classes get it. MODALIAS has fixed zeros for the device's subclass and protocol, which
// DescriptorSummary does not hold.
std::string interface_entry(int hub_port, const DescriptorSummary& device, const InterfaceSummary& interface,
                            bool serial) {
  const bool cdc =
      serial || interface.interface_class == kCdcControlClass || interface.interface_class == kCdcDataClass;
  std::string entry = text_format("P: %s\n", interface_path(hub_port, interface.number).c_str());
  entry += "E: DEVTYPE=usb_interface\nE: SUBSYSTEM=usb\n";
  if (cdc) entry += "E: DRIVER=cdc_acm\n";
  entry += text_format("E: INTERFACE=%d/%d/%d\n", interface.interface_class, interface.subclass,
                       interface.protocol);
  // PRODUCT has no leading zeros, while MODALIAS pads to four upper-case digits: vendor 0x0483 is
  // 483 in one and 0483 in the other.
  entry += text_format("E: PRODUCT=%x/%x/%x\n", device.vendor_id, device.product_id, device.bcd_device);
  entry += text_format("E: MODALIAS=usb:v%04Xp%04Xd%04Xdc%02Xdsc00dp00ic%02Xisc%02Xip%02Xin%02X\n",
                       device.vendor_id, device.product_id, device.bcd_device, device.device_class,
                       interface.interface_class, interface.subclass, interface.protocol, interface.number);
  entry += text_format("A: bInterfaceNumber=%02x\nA: bAlternateSetting= 0\n", interface.number);
  entry += text_format("A: bInterfaceClass=%02x\nA: bInterfaceSubClass=%02x\nA: bInterfaceProtocol=%02x\n",
                       interface.interface_class, interface.subclass, interface.protocol);
  entry += text_format("A: bNumEndpoints=%02x\n\n", interface.endpoints);
  return entry;
}

}  // namespace

int serial_interface_number(const DescriptorSummary& summary) {
  const auto cdc =
      std::ranges::find(summary.interfaces, kCdcControlClass, &InterfaceSummary::interface_class);
  if (cdc != summary.interfaces.end()) return cdc->number;
  // One past the highest number, not the count: interfaces 0 and 3 give 4, and an empty list gives
  // 0.
  int next = 0;
  for (const auto& interface : summary.interfaces) next = std::max(next, interface.number + 1);
  return next;
}

// Both placeholders take the controller's path: the hub sits at usb1 below it, and the second
// record is the controller itself. The hub's device number 1 and minor 0 follow the rule
// usb_device_description uses, minor = devnum - 1.
std::string root_hub_description() {
  return text_format(
      "P: %s/usb1\nN: bus/usb/001/001\nE: DEVNAME=/dev/bus/usb/001/001\nE: DEVTYPE=usb_device\n"
      "E: DRIVER=usb\nE: SUBSYSTEM=usb\nE: BUSNUM=001\nE: DEVNUM=001\nE: PRODUCT=1d6b/2/606\n"
      "A: busnum=1\nA: devnum=1\nA: idVendor=1d6b\nA: idProduct=0002\nA: bcdDevice=0606\nA: speed=480\n"
      "A: dev=189:0\nA: bConfigurationValue=1\nA: bNumConfigurations=1\nA: bDeviceClass=09\n"
      "H: "
      "descriptors=12010002090001406B1D020006060302010109021900010100E0000904000001090000000705810304000C\n\n"
      "P: %s\nE: DRIVER=xhci_hcd\nE: SUBSYSTEM=pci\nE: PCI_CLASS=C0330\nA: class=0x0c0330\n\n"
      // A machine's first virtual console: its tty class is there with no
      // controller plugged in, as on every Linux machine.
      "P: /devices/virtual/tty/tty0\nE: SUBSYSTEM=tty\nE: DEVNAME=/dev/tty0\nA: dev=4:0\n\n",
      kHostController, kHostController);
}

std::string usb_device_description(const UsbDeviceRecord& device, const DescriptorSummary& summary,
                                   std::optional<int> serial_interface) {
  // The interfaces as the kernel would bind them; a serial function the
  // descriptors do not name gets an interface of its own.
  std::vector<InterfaceSummary> interfaces = summary.interfaces;
  // Without this entry the tty's record would hang below an interface that has no record of its
  // own. The descriptors line further down still carries the raw bytes, so only the sysfs side
  // shows the added interface.
  if (serial_interface &&
      std::ranges::find(interfaces, *serial_interface, &InterfaceSummary::number) == interfaces.end()) {
    interfaces.push_back({static_cast<std::uint8_t>(*serial_interface), kCdcControlClass, 2, 1, 1});
  }

  // Device number 2, the first after the root hub, gets minor 1 and so dev=189:1.
  const int minor = device.devnum - 1;  // bus 1: minors count from 0
  std::string text = text_format("P: %s\n", device_path(device.hub_port).c_str());
  text +=
      text_format("N: bus/usb/001/%03d\nE: DEVNAME=/dev/bus/usb/001/%03d\n", device.devnum, device.devnum);
  text += "E: DEVTYPE=usb_device\nE: DRIVER=usb\nE: SUBSYSTEM=usb\n";
  text += text_format("E: BUSNUM=001\nE: DEVNUM=%03d\nE: MAJOR=%d\nE: MINOR=%d\n", device.devnum,
                      kUsbDeviceMajor, minor);
  text += text_format("E: PRODUCT=%x/%x/%x\nE: ID_VENDOR_ID=%04x\nE: ID_MODEL_ID=%04x\n", summary.vendor_id,
                      summary.product_id, summary.bcd_device, summary.vendor_id, summary.product_id);
  text += text_format("A: busnum=1\nA: devnum=%d\nA: dev=%d:%d\nA: speed=12\nA: version= 2.00\n",
                      device.devnum, kUsbDeviceMajor, minor);
  text += text_format("A: idVendor=%04x\nA: idProduct=%04x\nA: bcdDevice=%04x\nA: bDeviceClass=%02x\n",
                      summary.vendor_id, summary.product_id, summary.bcd_device, summary.device_class);
  text += text_format("A: bConfigurationValue=%d\nA: bNumConfigurations=%d\nA: bNumInterfaces=%2zu\n",
                      summary.configuration_value, summary.num_configurations, interfaces.size());
  // Empty manufacturer and product strings leave their attribute out; a serial number is written
  // whenever the optional is set, even as an empty string.
  if (!device.manufacturer.empty()) text += "A: manufacturer=" + one_line(device.manufacturer) + "\n";
  if (!device.product.empty()) text += "A: product=" + one_line(device.product) + "\n";
  if (device.serial_number) text += "A: serial=" + one_line(*device.serial_number) + "\n";
  text += "H: descriptors=" + hex(device.descriptors) + "\n\n";

  for (const auto& interface : interfaces) {
    // An empty optional equals no number, so without a serial function the interface classes alone
    // choose the driver.
    text += interface_entry(device.hub_port, summary, interface, serial_interface == interface.number);
  }
  return text;
}

std::string tty_description(int hub_port, int interface_number, const std::string& tty_name, int minor) {
  std::string text = "P: " + interface_path(hub_port, interface_number) + "/tty/" + tty_name + "\n";
  text += "E: DEVNAME=/dev/" + tty_name + "\nE: SUBSYSTEM=tty\n";
  text += text_format("E: MAJOR=%d\nE: MINOR=%d\nA: dev=%d:%d\n", kAcmMajor, minor, kAcmMajor, minor);
  // The link starts in the tty's own directory: for port 3 and interface 0, three steps up from
  // 1-3:1.0/tty/ttyACM0 lead to 1-3, which holds 1-3:1.0.
  text += text_format("L: device=../../../1-%d:1.%d\n\n", hub_port, interface_number);
  return text;
}

// Takes the first run of digits: ttyACM12 gives 12, and a name without digits gives 0.
int tty_minor(const std::string& tty_name) {
  const auto digits = tty_name.find_first_of("0123456789");
  return digits == std::string::npos ? 0 : std::atoi(tty_name.c_str() + digits);
}

std::string usb_device_syspath(int hub_port) { return "/sys" + device_path(hub_port); }

std::string usb_interface_syspath(int hub_port, int interface_number) {
  return "/sys" + interface_path(hub_port, interface_number);
}

std::string tty_syspath(int hub_port, int interface_number, const std::string& tty_name) {
  return "/sys" + interface_path(hub_port, interface_number) + "/tty/" + tty_name;
}

// Zero-padded to three digits to match the device record's N: and DEVNAME lines: 7 gives
// /dev/bus/usb/001/007.
std::string usb_device_node(int devnum) { return text_format("/dev/bus/usb/001/%03d", devnum); }

}  // namespace kelo::sim::umockdev
