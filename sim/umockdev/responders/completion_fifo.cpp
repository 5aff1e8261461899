/*
 * Puts a FIFO in place of a file and steers whether pollers find it writable, by filling it or
 * draining one page. The fill level lives in the kernel; the object holds just the descriptor, and
 * -1 after a move makes set_ready do nothing.
 */
#include "sim/umockdev/responders/completion_fifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace kelo::sim::umockdev {

namespace {
std::array<char, 4096> page{};
}

std::expected<CompletionFifo, std::string> CompletionFifo::create(const std::filesystem::path& node) {
  unlink(node.c_str());
  if (mkfifo(node.c_str(), 0666) != 0)
    return std::unexpected("mkfifo " + node.string() + ": " + std::strerror(errno));
  // O_RDWR opens without waiting for a peer and keeps a reader present, so the filling writes
  // raise no SIGPIPE.
  const int fd = open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::unexpected("open " + node.string() + ": " + std::strerror(errno));
  CompletionFifo fifo(fd);
  fifo.set_ready(false);
  return fifo;
}

CompletionFifo::CompletionFifo(CompletionFifo&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

CompletionFifo& CompletionFifo::operator=(CompletionFifo&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

CompletionFifo::~CompletionFifo() {
  if (fd_ >= 0) close(fd_);
}

void CompletionFifo::set_ready(bool ready) {
  if (fd_ < 0) return;
  if (ready) {
    // One free page is enough for POLLOUT.
    [[maybe_unused]] const auto drained = read(fd_, page.data(), page.size());
  } else {
    // Ends when the full pipe makes the non-blocking write fail.
    while (write(fd_, page.data(), page.size()) == static_cast<ssize_t>(page.size())) {
    }
  }
}

}  // namespace kelo::sim::umockdev
