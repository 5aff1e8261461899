/*
 * Replays inotify's open and close events on a pty slave into a count of holders. Opens made
 * before create are not counted, and the count moves only when drain is called.
 */
#include "sim/umockdev/responders/slave_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <utility>

namespace kelo::sim::umockdev {

std::optional<SlaveWatch> SlaveWatch::create(const std::filesystem::path& slave) {
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return std::nullopt;
  if (inotify_add_watch(fd, slave.c_str(), IN_OPEN | IN_CLOSE) < 0) {
    close(fd);
    return std::nullopt;
  }
  return SlaveWatch(fd);
}

SlaveWatch::SlaveWatch(SlaveWatch&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), holders_(other.holders_), lost_(other.lost_) {}

SlaveWatch::~SlaveWatch() {
  if (fd_ >= 0) close(fd_);
}

bool SlaveWatch::drain() {
  bool emptied = false;
  alignas(inotify_event) std::array<char, 4096> buffer;
  ssize_t count = 0;
  while ((count = read(fd_, buffer.data(), buffer.size())) > 0) {
    for (ssize_t at = 0; at < count;) {
      inotify_event event;
      std::memcpy(&event, buffer.data() + at, sizeof event);
      at += static_cast<ssize_t>(sizeof event + event.len);
      // Lost events make the count unreliable for good, so lost_ is not reset.
      if (event.mask & IN_Q_OVERFLOW) lost_ = true;
      if (event.mask & IN_OPEN) ++holders_;
      // Open, close, open in one batch takes holders_ through 1, 0, 1 and still returns true. A
      // close at 0 belongs to an uncounted open and is ignored.
      if ((event.mask & IN_CLOSE) && holders_ > 0 && --holders_ == 0 && !lost_) emptied = true;
    }
  }
  return emptied;
}

}  // namespace kelo::sim::umockdev
