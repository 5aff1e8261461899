#include "device/os/linux/usb_tty_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <memory>
#include <optional>
#include <string_view>

namespace kelo::device {

namespace {

struct FolderCloser {
  void operator()(DIR* folder) const { closedir(folder); }
};

std::optional<std::string> read_link_at(int folder_fd, const std::string& name) {
  std::array<char, PATH_MAX> target{};
  const ssize_t length = readlinkat(folder_fd, name.c_str(), target.data(), target.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
  return std::string(target.data(), static_cast<std::size_t>(length));
}

// Where the tty's device lives. Each entry is a link to the tty's folder;
// on old kernels it is a folder whose "device" link leads to the device.
std::optional<std::string> device_location(int folder_fd, const std::string& name) {
  if (auto target = read_link_at(folder_fd, name)) return target;
  if (errno != EINVAL) return std::nullopt;  // gone meanwhile, or unreadable
  return read_link_at(folder_fd, name + "/device");
}

bool digits_after(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
  return name.substr(prefix.size()).find_first_not_of("0123456789") == std::string_view::npos;
}

// The kernel's list of devices gives these names to the virtual consoles
// (major 4, minors 0-63, and the console devices) and to the UARTs (ttyS,
// major 4 from minor 64): never a USB port, so no link is read for them.
bool never_usb(std::string_view name) {
  return name == "console" || name == "ptmx" || name == "tty" || digits_after(name, "tty") ||
         digits_after(name, "ttyS");
}

}  // namespace

// At most one link read per tty, relative to the open folder: a machine has
// dozens of virtual consoles and UARTs, a link read in sysfs costs a few
// microseconds, and the wizard lists the ports four times a second.
// libserialport's own listing reads each entry twice by its full path and
// opens every 8250 UART; here it describes the USB ports alone.
// "usb" anywhere in the location is libserialport's own test of a USB port.
std::expected<std::vector<std::string>, SerialFailure> usb_tty_names(
    const std::filesystem::path& class_folder) {
  std::unique_ptr<DIR, FolderCloser> folder(opendir(class_folder.c_str()));
  if (!folder) return std::unexpected(SerialFailure::Io);
  const int folder_fd = dirfd(folder.get());
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(folder.get());
    if (entry == nullptr) break;
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || never_usb(name)) continue;
    const auto location = device_location(folder_fd, name);
    if (location && location->find("usb") != std::string::npos) names.push_back(name);
  }
  if (errno != 0) return std::unexpected(SerialFailure::Io);
  return names;
}

}  // namespace kelo::device
