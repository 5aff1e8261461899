#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace kelo::sim::umockdev {

// The FIFO through which a test acts as the user (see control_command.h).
// Opened for reading and writing so that a writer closing it never makes it
// readable for good (no end-of-file spin).
class ControlFifo {
 public:
  // Uses an existing FIFO at path, or makes one (and removes it again).
  static std::expected<ControlFifo, std::string> open(const std::filesystem::path& path);
  ControlFifo(ControlFifo&& other) noexcept;
  ControlFifo& operator=(ControlFifo&&) = delete;
  ControlFifo(const ControlFifo&) = delete;
  ControlFifo& operator=(const ControlFifo&) = delete;
  ~ControlFifo();

  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }
  // The complete lines that have arrived; a partial line waits for its end.
  std::vector<std::string> read_lines();

 private:
  ControlFifo(int fd, std::filesystem::path path, bool made) : fd_(fd), path_(std::move(path)), made_(made) {}
  int fd_ = -1;
  std::filesystem::path path_;
  bool made_ = false;
  std::string partial_;
};

}  // namespace kelo::sim::umockdev
