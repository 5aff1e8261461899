/*
 * Wraps one FunctionFS mount and its files. load hands descriptors and strings to ep0 and opens
 * the endpoint files; after that, events reads what the host asks, and receive, send, acknowledge
 * or stall answers on the same ep0. ep0_ being -1 means not loaded, and close_files brings the
 * object back to that state from any point.
 */
#include "sim/gadget/function_fs.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace kelo::sim::gadget {

namespace {

std::string failure(const std::string& what) { return what + ": " + std::strerror(errno); }

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  // One write for the whole block, as FunctionFS expects descriptors and strings each in a single
  // piece; a short write counts as failure.
  return ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

}  // namespace

std::expected<FunctionFs, std::string> FunctionFs::mount(const std::filesystem::path& folder,
                                                         const std::string& instance) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected("cannot make " + folder.string() + ": " + error.message());
  // The mount source is the instance name, by which the kernel finds the function ffs.INSTANCE
  // made in configfs.
  if (::mount(instance.c_str(), folder.c_str(), "functionfs", 0, nullptr) != 0) {
    return std::unexpected(failure("cannot mount FunctionFS " + instance + " at " + folder.string()));
  }
  return FunctionFs(folder);
}

// Leaves the other object with no folder, no ep0 and no endpoints, so its destructor neither
// closes these files nor unmounts the folder.
FunctionFs::FunctionFs(FunctionFs&& other) noexcept
    : folder_(std::exchange(other.folder_, {})),
      ep0_(std::exchange(other.ep0_, -1)),
      endpoints_(std::move(other.endpoints_)),
      loaded_descriptors_(std::move(other.loaded_descriptors_)),
      loaded_strings_(std::move(other.loaded_strings_)) {}

FunctionFs::~FunctionFs() {
  // Open files would keep the mount busy, so they are closed before umount.
  close_files();
  if (!folder_.empty()) {
    ::umount(folder_.c_str());
    ::rmdir(folder_.c_str());
  }
}

void FunctionFs::close_files() {
  for (const int fd : endpoints_) ::close(fd);
  endpoints_.clear();
  if (ep0_ >= 0) ::close(ep0_);
  ep0_ = -1;
  // Forgetting the loaded bytes goes with closing ep0: they describe what the open ep0 was given.
  loaded_descriptors_.clear();
  loaded_strings_.clear();
}

std::expected<void, std::string> FunctionFs::load(const GadgetFunction& function, int endpoints) {
  // The same bytes on an open ep0 need no reload, and the files stay as they are. The endpoint
  // count is not compared here.
  if (ep0_ >= 0 && loaded_descriptors_ == function.descriptors && loaded_strings_ == function.strings)
    return {};
  close_files();
  ep0_ = ::open((folder_ / "ep0").c_str(), O_RDWR | O_CLOEXEC);
  if (ep0_ < 0) return std::unexpected(failure("cannot open " + (folder_ / "ep0").string()));
  if (!write_all(ep0_, function.descriptors)) {
    // The message is made before close_files, whose close calls could change errno.
    const auto reason = failure("FunctionFS refused the descriptors");
    close_files();
    return std::unexpected(reason);
  }
  if (!write_all(ep0_, function.strings)) {
    const auto reason = failure("FunctionFS refused the strings");
    close_files();
    return std::unexpected(reason);
  }
  loaded_descriptors_ = function.descriptors;
  loaded_strings_ = function.strings;
  // The ep1, ep2... files exist only once FunctionFS has accepted both descriptors and strings, so
  // they are opened last.
  for (int n = 1; n <= endpoints; ++n) {
    const auto path = folder_ / ("ep" + std::to_string(n));
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      const auto reason = failure("cannot open " + path.string());
      close_files();
      return std::unexpected(reason);
    }
    endpoints_.push_back(fd);
  }
  return {};
}

int FunctionFs::endpoint(int n) const {
  // With three endpoints open, 1 gives endpoints_[0] and 3 gives endpoints_[2]; 0 and 4 give -1.
  return n >= 1 && n <= static_cast<int>(endpoints_.size()) ? endpoints_[n - 1] : -1;
}

std::vector<usb_functionfs_event> FunctionFs::events() {
  std::array<usb_functionfs_event, 8> buffer{};
  const ssize_t got = ::read(ep0_, buffer.data(), sizeof buffer);
  if (got <= 0) return {};
  // The byte count becomes a number of events: 24 bytes read are two events of 12. At most eight
  // come per call; a failed read gives an empty list.
  return {buffer.begin(), buffer.begin() + got / static_cast<ssize_t>(sizeof(usb_functionfs_event))};
}

std::expected<std::vector<std::uint8_t>, std::string> FunctionFs::receive(std::size_t length) {
  std::vector<std::uint8_t> data(length);
  const ssize_t got = ::read(ep0_, data.data(), data.size());
  if (got < 0) return std::unexpected(failure("the data stage failed"));
  // The host may send less than was asked for, so the vector shrinks to what arrived.
  data.resize(static_cast<std::size_t>(got));
  return data;
}

// A zero-length read goes with the direction of a request without data, and so completes it, where
// stall uses a zero-length write.
bool FunctionFs::acknowledge() { return ::read(ep0_, nullptr, 0) == 0; }

bool FunctionFs::send(std::span<const std::uint8_t> bytes) { return write_all(ep0_, bytes); }

void FunctionFs::stall(const usb_ctrlrequest& setup) {
  // FunctionFS stalls a request when ep0 is used against its direction.
  if (setup.bRequestType & USB_DIR_IN) {
    [[maybe_unused]] const auto ignored = ::read(ep0_, nullptr, 0);
  } else {
    [[maybe_unused]] const auto ignored = ::write(ep0_, nullptr, 0);
  }
}

}  // namespace kelo::sim::gadget
