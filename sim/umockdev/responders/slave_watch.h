#pragma once

#include <filesystem>
#include <optional>

namespace kelo::sim::umockdev {

// Counts the programs that hold a pty's slave end open, from the kernel's
// own open and close events (inotify), in the order they happened. This is
// what tells a close followed at once by a new open (an installer closing
// its status link and touching the same port) from two programs at once:
// umockdev's word of the close can come after the new open.
class SlaveWatch {
 public:
  static std::optional<SlaveWatch> create(const std::filesystem::path& slave);
  SlaveWatch(SlaveWatch&& other) noexcept;
  SlaveWatch& operator=(SlaveWatch&&) = delete;
  SlaveWatch(const SlaveWatch&) = delete;
  SlaveWatch& operator=(const SlaveWatch&) = delete;
  ~SlaveWatch();

  int fd() const { return fd_; }
  // Applies the events that have arrived; true when, at some point, the last
  // holder closed it. Unreliable after an overflow of the event queue:
  // then it reports no such point.
  bool drain();
  int holders() const { return holders_; }

 private:
  explicit SlaveWatch(int fd) : fd_(fd) {}
  int fd_ = -1;
  int holders_ = 0;
  bool lost_ = false;
};

}  // namespace kelo::sim::umockdev
