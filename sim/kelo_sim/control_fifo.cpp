/*
 * Keeps one FIFO open and cuts the bytes that arrive on it into lines. open() finds or makes the
 * FIFO, and read_lines() drains it on each call, with partial_ carrying an unfinished line over to
 * the next one. made_ records whether this object created the path and so has to remove it.
 */
#include "sim/kelo_sim/control_fifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace kelo::sim::umockdev {

namespace {
constexpr std::size_t kLongestLine = 4096;
}

std::expected<ControlFifo, std::string> ControlFifo::open(const std::filesystem::path& path) {
  struct stat status {};
  bool made = false;
  if (stat(path.c_str(), &status) == 0) {
    if (!S_ISFIFO(status.st_mode)) return std::unexpected(path.string() + " exists and is no FIFO");
  } else if (mkfifo(path.c_str(), 0600) == 0) {
    made = true;
  } else {
    return std::unexpected("cannot make the control FIFO " + path.string() + ": " + std::strerror(errno));
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // unlink() can change errno, so the reason is saved first.
    const std::string reason = std::strerror(errno);
    if (made) unlink(path.c_str());
    return std::unexpected("cannot open the control FIFO " + path.string() + ": " + reason);
  }
  return ControlFifo(fd, path, made);
}

// Takes fd_ and made_ away from the source, so its destructor neither closes the FIFO nor removes
// the path.
ControlFifo::ControlFifo(ControlFifo&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      made_(std::exchange(other.made_, false)),
      partial_(std::move(other.partial_)) {}

ControlFifo::~ControlFifo() {
  if (fd_ >= 0) close(fd_);
  if (made_) unlink(path_.c_str());
}

std::vector<std::string> ControlFifo::read_lines() {
  std::array<char, 1024> buffer;
  ssize_t count = 0;
  // The descriptor is non-blocking, so once the FIFO is empty read() returns -1 and the loop ends
  // instead of hanging.
  while ((count = read(fd_, buffer.data(), buffer.size())) > 0)
    partial_.append(buffer.data(), static_cast<std::size_t>(count));
  std::vector<std::string> lines;
  std::size_t start = 0;
  // If "pl" was left from before and "ug", a newline and "un" arrive, this yields "plug" while
  // "un" waits in partial_.
  for (std::size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(partial_.substr(start, end - start));
  }
  partial_.erase(0, start);
  // A line without an end that grows past all reason is garbage: hand it
  // on (it will be refused) rather than hold it for ever.
  if (partial_.size() > kLongestLine) {
    lines.push_back(partial_);
    partial_.clear();
  }
  return lines;
}

}  // namespace kelo::sim::umockdev
