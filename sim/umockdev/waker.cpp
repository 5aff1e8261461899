/*
 * Wraps an eventfd counter: wake() adds one, which makes the descriptor readable for a polling
 * loop, and drain() resets it.
 */
#include "sim/umockdev/waker.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace kelo::sim::umockdev {

std::expected<Waker, std::string> Waker::create() {
  const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) return std::unexpected(std::string("eventfd: ") + std::strerror(errno));
  return Waker(fd);
}

// Leaves -1 behind, so only one of the two objects closes the descriptor.
Waker::Waker(Waker&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Waker::~Waker() {
  if (fd_ >= 0) close(fd_);
}

void Waker::wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = write(fd_, &one, sizeof one);
}

// One read clears any number of wakes; in non-blocking mode it returns at once when there are
// none.
void Waker::drain() {
  std::uint64_t count = 0;
  [[maybe_unused]] const auto got = read(fd_, &count, sizeof count);
}

}  // namespace kelo::sim::umockdev
