#include "sim/umockdev/bus_mirror.h"

#include <algorithm>

#include "sim/umockdev/sysfs_description.h"
#include "sim/kelo_sim/text_format.h"
#include "sim/umockdev/usb_descriptor_summary.h"

namespace kelo::sim::umockdev {

BusMirror::BusMirror(UMockdevTestbed* testbed, Emulator& emulator, Waker& waker, Log log)
    : testbed_(testbed), emulator_(emulator), waker_(waker), log_(std::move(log)) {}

BusMirror::~BusMirror() {
  for (auto& [controller, shown] : shown_) hide(shown);
}

std::expected<void, std::string> BusMirror::start() {
  GError* error = nullptr;
  if (!umockdev_testbed_add_from_string(testbed_, root_hub_description().c_str(), &error)) {
    std::string reason = error ? error->message : "cannot add the root hub";
    if (error) g_error_free(error);
    return std::unexpected(reason);
  }
  return {};
}

std::vector<EmulatedTty*> BusMirror::ttys() {
  std::vector<EmulatedTty*> result;
  for (auto& [controller, shown] : shown_) {
    if (shown.tty) result.push_back(shown.tty.get());
  }
  return result;
}

BusMirror::Presence BusMirror::presence_of(std::size_t controller) {
  Presence presence;
  for (const auto& device : emulator_.usb_devices()) {
    if (device.controller == controller) presence.usb = device;
  }
  presence.port = emulator_.controller(controller).port_name();
  return presence;
}

void BusMirror::follow() {
  // The emulator may move on while we look: look again until it holds still.
  for (int round = 0; round < 10; ++round) {
    const auto version = emulator_.topology_version();
    if (followed_version_ == version) return;
    for (std::size_t controller = 0; controller < emulator_.controller_count(); ++controller) {
      const Presence presence = presence_of(controller);
      const auto shown = shown_.find(controller);
      if (shown != shown_.end() && shown->second.presence == presence) continue;
      if (shown != shown_.end()) {
        hide(shown->second);
        shown_.erase(shown);
      }
      if (presence.usb) show(controller, presence);
    }
    followed_version_ = version;
  }
}

std::vector<std::uint8_t> BusMirror::raw_descriptors(UsbDeviceId device) {
  // The device descriptor, then every configuration, as sysfs holds them.
  const auto device_descriptor = emulator_.usb_device_descriptor(device);
  if (!device_descriptor) return {};
  std::vector<std::uint8_t> descriptors = *device_descriptor;
  const auto summary = summarise_descriptors(descriptors);
  const int configurations = summary ? summary->num_configurations : 1;
  for (int index = 0; index < configurations; ++index) {
    const auto configuration = emulator_.usb_config_descriptor(device, static_cast<std::uint8_t>(index));
    if (!configuration) break;
    descriptors.insert(descriptors.end(), configuration->begin(), configuration->end());
  }
  return descriptors;
}

std::optional<device::SerialPortInfo> BusMirror::listed_port(const std::string& name) {
  if (name.empty()) return std::nullopt;
  for (const auto& listed : emulator_.serial_ports()) {
    if (listed.name == name) return listed;
  }
  return std::nullopt;
}

void BusMirror::show(std::size_t controller, const Presence& presence) {
  const std::vector<std::uint8_t> descriptors = raw_descriptors(*presence.usb);
  if (descriptors.empty()) return;  // gone again already; the next round sees it
  // Descriptors too broken to describe still make a device; libusb gets the
  // bytes as they are.
  DescriptorSummary summary = summarise_descriptors(descriptors).value_or(DescriptorSummary{});
  const std::optional<device::SerialPortInfo> port = listed_port(presence.port);

  Shown shown;
  shown.presence = presence;
  shown.hub_port = static_cast<int>(controller) + 1;
  shown.devnum = next_devnum();
  for (const auto& interface : summary.interfaces) shown.interfaces.push_back(interface.number);
  if (port) {
    shown.serial_interface = serial_interface_number(summary);
    if (std::ranges::find(shown.interfaces, *shown.serial_interface) == shown.interfaces.end()) {
      shown.interfaces.push_back(*shown.serial_interface);
    }
    if (summary.vendor_id == 0 && summary.product_id == 0) {
      summary.vendor_id = port->vendor_id;
      summary.product_id = port->product_id;
    }
  }

  UsbDeviceRecord record;
  record.hub_port = shown.hub_port;
  record.devnum = shown.devnum;
  record.serial_number = port ? port->serial_number : std::nullopt;
  record.descriptors = descriptors;
  GError* error = nullptr;
  if (!umockdev_testbed_add_from_string(
          testbed_, usb_device_description(record, summary, shown.serial_interface).c_str(), &error)) {
    log_(std::string("cannot add the USB device: ") + (error ? error->message : "?"));
    if (error) g_error_free(error);
    return;
  }
  const std::string node = usb_device_node(shown.devnum);
  // Device numbers wrap after 126 enumerations: a node left open since then
  // gives its path up.
  std::erase_if(unplugged_usb_, [&](const auto& entry) { return entry.second->node() == node; });
  auto usb = EmulatedUsbDevice::plug(testbed_, emulator_, waker_, *presence.usb, node);
  if (usb) {
    shown.usb = std::move(*usb);
  } else {
    log_("cannot emulate the USB device: " + usb.error());
  }

  std::string& tty_name = shown.tty_name;
  if (port) {
    tty_name = port->name.substr(port->name.rfind('/') + 1);
    const std::string tty_text =
        tty_description(shown.hub_port, *shown.serial_interface, tty_name, tty_minor(tty_name));
    auto tty = EmulatedTty::plug(testbed_, emulator_, waker_, port->name);
    if (!tty) {
      log_("cannot emulate " + port->name + ": " + tty.error());
    } else if (!umockdev_testbed_add_from_string(testbed_, tty_text.c_str(), &error)) {
      log_(std::string("cannot add ") + port->name + ": " + (error ? error->message : "?"));
      if (error) g_error_free(error);
    } else {
      shown.tty = std::move(*tty);
    }
  }

  // Announce parent first, as the kernel does.
  uevent(usb_device_syspath(shown.hub_port), "add");
  for (const int interface : shown.interfaces)
    uevent(usb_interface_syspath(shown.hub_port, interface), "add");
  if (shown.tty) uevent(tty_syspath(shown.hub_port, *shown.serial_interface, tty_name), "add");
  log_(text_format("plugged %04x:%04x as %s%s%s", summary.vendor_id, summary.product_id,
                   usb_device_node(shown.devnum).c_str(), shown.tty ? " with " : "",
                   shown.tty ? port->name.c_str() : ""));
  shown_.emplace(controller, std::move(shown));
}

void BusMirror::hide(Shown& shown) {
  // Leaf first: the tty, the interfaces, then the device.
  if (shown.tty) {
    const std::string syspath = tty_syspath(shown.hub_port, *shown.serial_interface, shown.tty_name);
    uevent(syspath, "remove");
    umockdev_testbed_remove_device(testbed_, syspath.c_str());
    shown.tty.reset();
  }
  for (const int interface : shown.interfaces) {
    const std::string syspath = usb_interface_syspath(shown.hub_port, interface);
    uevent(syspath, "remove");
    umockdev_testbed_remove_device(testbed_, syspath.c_str());
  }
  const std::string syspath = usb_device_syspath(shown.hub_port);
  uevent(syspath, "remove");
  if (shown.usb) shown.usb->unplug();
  umockdev_testbed_remove_device(testbed_, syspath.c_str());
  // A program may have opened the node just before it went: its connection
  // to the node's socket then still waits to be accepted, and closing the
  // socket now would reset it, which umockdev's preload answers by aborting
  // the program. Left open until the next device on this hub port goes, the
  // socket takes it, and the program gets ENODEV, as from a vanished device.
  // One such device per port keeps the count of open descriptors steady.
  if (shown.usb) unplugged_usb_[shown.hub_port] = std::move(shown.usb);
  log_("unplugged " + usb_device_node(shown.devnum) +
       (shown.presence.port.empty() ? std::string() : " and " + shown.presence.port));
}

void BusMirror::uevent(const std::string& syspath, const char* action) {
  umockdev_testbed_uevent(testbed_, syspath.c_str(), action);
}

int BusMirror::next_devnum() {
  // Addresses count up on every enumeration, as on a real bus.
  last_devnum_ = last_devnum_ >= 127 ? 2 : last_devnum_ + 1;
  return last_devnum_;
}

}  // namespace kelo::sim::umockdev
