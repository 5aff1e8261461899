#include "device/os/serial_port_usb_path.h"

#include <climits>
#include <cstdlib>
#include <filesystem>

#include "device/usb_port_path.h"

namespace kelo::device {

std::optional<std::string> serial_port_usb_path(const std::string& port_name) {
  // /sys/class/tty/ttyACM0 leads to .../usb1/1-4/1-4:1.0/tty/ttyACM0; the
  // first folder above it named like a USB device is the device.
  const std::string tty = std::filesystem::path(port_name).filename().string();
  if (tty.empty()) return std::nullopt;
  const std::string link = "/sys/class/tty/" + tty;
  char resolved[PATH_MAX];
  if (realpath(link.c_str(), resolved) == nullptr) return std::nullopt;
  for (std::filesystem::path folder = resolved; folder.has_relative_path() && folder != folder.parent_path();
       folder = folder.parent_path()) {
    if (auto path = usb_port_path_from_name(folder.filename().string())) return path;
  }
  return std::nullopt;
}

}  // namespace kelo::device
