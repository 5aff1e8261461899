#pragma once

#include <linux/aio_abi.h>

#include <cstdint>
#include <deque>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace kelo::sim::gadget {

// Transfers on FunctionFS endpoints without a thread each: the kernel's
// asynchronous I/O (io_submit) with an eventfd that polls readable when one
// has ended, so that the gadget's one loop serves every endpoint. An
// endpoint transfer waits as long as the host does not ask; a blocking read
// or write would stop everything else. The transfers' buffers belong to
// this object and stay until the kernel has given each transfer back: its
// destruction waits for those still out.
class AsyncIo {
 public:
  struct Transfer {
    iocb request{};
    std::vector<std::uint8_t> buffer;
    const void* owner = nullptr;  // who is told of its end; none: it is just given back
  };
  struct Ended {
    Transfer* transfer;
    long result;  // bytes moved, or -errno
  };

  static std::expected<AsyncIo, std::string> create();
  AsyncIo(AsyncIo&& other) noexcept;
  AsyncIo& operator=(AsyncIo&&) = delete;
  AsyncIo(const AsyncIo&) = delete;
  AsyncIo& operator=(const AsyncIo&) = delete;
  ~AsyncIo();

  int fd() const { return event_fd_; }
  // Starts reading up to `length` bytes from fd, or writing `bytes` to it;
  // nothing (errno set) when the kernel refuses it (EAGAIN: the endpoint is
  // not enabled).
  Transfer* read(int fd, std::size_t length, const void* owner);
  Transfer* write(int fd, std::span<const std::uint8_t> bytes, const void* owner);
  // The transfers that have ended since the last call; the caller gives
  // each back with release().
  std::vector<Ended> ended();
  void release(Transfer* transfer);
  // The owner is going away: its transfers still out are given back by
  // themselves when they end.
  void disown(const void* owner);

 private:
  AsyncIo(aio_context_t context, int event_fd) : context_(context), event_fd_(event_fd) {}
  Transfer* take();
  Transfer* submit(Transfer* transfer, int fd, std::uint16_t opcode, const void* owner);

  aio_context_t context_ = 0;
  int event_fd_ = -1;
  std::deque<Transfer> transfers_;  // stable addresses
  std::vector<Transfer*> free_;
};

}  // namespace kelo::sim::gadget
