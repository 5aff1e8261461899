#pragma once

#include <expected>
#include <string>

namespace kelo::sim::umockdev {

// Wakes the event loop from umockdev's worker thread after something that
// may have changed the emulator (a control transfer, an open, a close).
class Waker {
 public:
  static std::expected<Waker, std::string> create();
  Waker(Waker&& other) noexcept;
  Waker& operator=(Waker&&) = delete;
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;
  ~Waker();

  int fd() const { return fd_; }
  void wake();
  void drain();

 private:
  explicit Waker(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace kelo::sim::umockdev
