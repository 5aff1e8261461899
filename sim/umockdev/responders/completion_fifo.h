#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace kelo::sim::umockdev {

// Stands in for a usbfs node so that libusb's event loop can sleep. A real
// usbfs node is writable (POLLOUT) only while a finished URB waits to be
// reaped; umockdev's plain file is always ready, and libusb would spin on it.
// A FIFO that the testbed keeps full is not writable; draining a page makes
// it writable until it is filled again.
class CompletionFifo {
 public:
  // Replaces the file at node (umockdev's usbfs node) by a full FIFO.
  static std::expected<CompletionFifo, std::string> create(const std::filesystem::path& node);
  CompletionFifo(CompletionFifo&& other) noexcept;
  CompletionFifo& operator=(CompletionFifo&& other) noexcept;
  CompletionFifo(const CompletionFifo&) = delete;
  CompletionFifo& operator=(const CompletionFifo&) = delete;
  ~CompletionFifo();

  // Ready: a client polling the node sees POLLOUT.
  void set_ready(bool ready);

 private:
  explicit CompletionFifo(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace kelo::sim::umockdev
