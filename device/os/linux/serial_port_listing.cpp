#include "device/os/serial_port_listing.h"

#include <memory>

#include "device/os/libserialport_port_info.h"
#include "device/os/linux/usb_tty_names.h"

namespace kelo::device {

// The USB ports named in sysfs, each then described by libserialport.
std::expected<std::vector<SerialPortInfo>, SerialFailure> list_serial_ports() {
  auto names = usb_tty_names("/sys/class/tty");
  if (!names) return std::unexpected(names.error());
  std::vector<SerialPortInfo> ports;
  for (const auto& name : *names) {
    sp_port* raw = nullptr;
    // Unplugged since the folder was read: not listed.
    if (sp_get_port_by_name(("/dev/" + name).c_str(), &raw) != SP_OK) continue;
    const std::unique_ptr<sp_port, decltype(&sp_free_port)> port(raw, &sp_free_port);
    ports.push_back(describe_port(raw));
  }
  return ports;
}

}  // namespace kelo::device
