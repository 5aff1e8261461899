/*
 * Builds a USB gadget out of directories, attribute files and symlinks under configfs, and takes
 * it down again children first. A caller goes from create through add_function, set_identity and
 * link to bind; between an unbind and the next bind, identity and links can be replaced. The paths
 * hang off root_, and an empty root_ marks an object that owns nothing. functions_ and linked_
 * record what was made, so that teardown knows what to remove.
 */
#include "sim/gadget/configfs_gadget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace kelo::sim::gadget {

namespace {

std::string failure(const std::string& what, const std::filesystem::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

std::expected<void, std::string> write_attribute(const std::filesystem::path& path,
                                                 const std::string& value) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(failure("cannot open", path));
  // configfs takes an attribute in one write; an empty UDC needs a newline.
  const std::string text = value + "\n";
  const ssize_t written = ::write(fd, text.data(), text.size());
  // close may overwrite errno, which failure() reads for its message, so the value write left is
  // kept and put back.
  const int saved = errno;
  ::close(fd);
  errno = saved;
  if (written != static_cast<ssize_t>(text.size())) return std::unexpected(failure("cannot write", path));
  return {};
}

std::expected<void, std::string> make_dir(const std::filesystem::path& path) {
  // A directory that is there already counts as made. Only create is stricter, and only about the
  // root, which it checks beforehand.
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
    return std::unexpected(failure("cannot make", path));
  return {};
}

std::string hex(unsigned value) {
  char text[8];
  // Pads to four digits: 0x40 gives "0x0040". A 16-bit value takes six characters and the
  // terminator, which fits the eight bytes.
  std::snprintf(text, sizeof text, "0x%04x", value);
  return text;
}

}  // namespace

std::expected<ConfigfsGadget, std::string> ConfigfsGadget::create(const std::filesystem::path& gadgets,
                                                                  const std::string& name, std::string udc) {
  const auto root = gadgets / name;
  if (std::filesystem::exists(root)) return std::unexpected(root.string() + " exists already");
  // mkdir makes one level at a time, so the root goes first: the kernel then fills it with the
  // strings and configs groups that the other two directories go into.
  for (const auto& dir : {root, root / "strings/0x409", root / "configs/c.1"}) {
    if (auto made = make_dir(dir); !made) return std::unexpected(made.error());
  }
  return ConfigfsGadget(root, std::move(udc));
}

// The emptied root_ makes the destructor of the moved-from object return at once; otherwise it
// would take down the gadget that now belongs to the new one.
ConfigfsGadget::ConfigfsGadget(ConfigfsGadget&& other) noexcept
    : root_(std::exchange(other.root_, {})),
      udc_(std::move(other.udc_)),
      functions_(std::move(other.functions_)),
      linked_(std::move(other.linked_)),
      bound_(std::exchange(other.bound_, false)) {}

ConfigfsGadget::~ConfigfsGadget() {
  if (root_.empty()) return;
  // Unbinding comes before the links go, and the links before the directories they join, as
  // configfs refuses to remove a group that is still in use.
  if (bound_) (void)unbind();
  unlink_all();
  // configfs removes a group with rmdir, children first.
  for (const auto& instance : functions_) ::rmdir((root_ / "functions" / ("ffs." + instance)).c_str());
  ::rmdir((root_ / "configs/c.1").c_str());
  ::rmdir((root_ / "strings/0x409").c_str());
  ::rmdir(root_.c_str());
}

std::expected<void, std::string> ConfigfsGadget::add_function(const std::string& instance) {
  if (auto made = make_dir(root_ / "functions" / ("ffs." + instance)); !made) return made;
  // Recorded only once the directory exists, since the destructor removes the directory of each
  // name listed here.
  functions_.push_back(instance);
  return {};
}

std::expected<void, std::string> ConfigfsGadget::set_identity(const GadgetIdentity& id) {
  const std::pair<const char*, std::string> attributes[] = {
      {"idVendor", hex(id.vendor_id)},
      {"idProduct", hex(id.product_id)},
      {"bcdDevice", hex(id.device_release)},
      {"bcdUSB", hex(id.usb_version)},
      {"bDeviceClass", hex(id.device_class)},
      {"bDeviceSubClass", hex(id.device_subclass)},
      {"bDeviceProtocol", hex(id.device_protocol)},
      {"bMaxPacketSize0", std::to_string(id.max_packet_size0)},
      {"strings/0x409/manufacturer", id.manufacturer},
      {"strings/0x409/product", id.product},
      {"strings/0x409/serialnumber", id.serial_number},
      {"configs/c.1/bmAttributes", hex(id.config_attributes)},
      {"configs/c.1/MaxPower", std::to_string(id.max_power_ma)},
  };
  for (const auto& [name, value] : attributes) {
    // Stops at the first attribute that is refused; those before it in the table stay written.
    if (auto written = write_attribute(root_ / name, value); !written) return written;
  }
  return {};
}

void ConfigfsGadget::unlink_all() {
  for (const auto& instance : linked_) ::unlink((root_ / "configs/c.1" / ("ffs." + instance)).c_str());
  linked_.clear();
}

std::expected<void, std::string> ConfigfsGadget::link(const std::vector<std::string>& instances) {
  // Starting from no links makes the order of the new ones that of the list, even when the same
  // functions were linked before.
  unlink_all();
  for (const auto& instance : instances) {
    const auto target = root_ / "functions" / ("ffs." + instance);
    const auto at = root_ / "configs/c.1" / ("ffs." + instance);
    if (::symlink(target.c_str(), at.c_str()) != 0) return std::unexpected(failure("cannot link", at));
    // Noted link by link, so after a failure halfway the next unlink_all still removes those that
    // were made.
    linked_.push_back(instance);
  }
  return {};
}

std::expected<void, std::string> ConfigfsGadget::bind() {
  if (auto written = write_attribute(root_ / "UDC", udc_); !written) return written;
  bound_ = true;
  return {};
}

std::expected<void, std::string> ConfigfsGadget::unbind() {
  // Cleared before the write, so bound() is false even when the write fails, and the destructor
  // does not try again.
  bound_ = false;
  return write_attribute(root_ / "UDC", "");
}

}  // namespace kelo::sim::gadget
