/*
 * Runs reads and writes through Linux kernel AIO and signals their ends on one eventfd. take()
 * picks a Transfer, submit() hands it to the kernel tagged with its own address, and ended() turns
 * the kernel's events back into Transfers by that tag. release() puts a Transfer on the free list:
 * the caller does so for reported ones, this class for refused or disowned ones.
 */
#include "sim/gadget/async_io.h"

#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

namespace kelo::sim::gadget {

namespace {

constexpr unsigned kDepth = 64;

long io_setup(unsigned depth, aio_context_t* context) { return syscall(SYS_io_setup, depth, context); }
long io_destroy(aio_context_t context) { return syscall(SYS_io_destroy, context); }
long io_submit(aio_context_t context, long count, iocb** requests) {
  return syscall(SYS_io_submit, context, count, requests);
}
long io_getevents(aio_context_t context, long least, long most, io_event* events, timespec* timeout) {
  return syscall(SYS_io_getevents, context, least, most, events, timeout);
}

}  // namespace

std::expected<AsyncIo, std::string> AsyncIo::create() {
  const int event_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (event_fd < 0) return std::unexpected(std::string("eventfd: ") + std::strerror(errno));
  aio_context_t context = 0;
  if (io_setup(kDepth, &context) != 0) {
    // Built before close(), which may overwrite errno.
    const std::string reason = std::string("io_setup: ") + std::strerror(errno);
    ::close(event_fd);
    return std::unexpected(reason);
  }
  return AsyncIo(context, event_fd);
}

// Moving a deque keeps its elements in place, so the pointers held by the kernel and by free_ stay
// valid. Context 0 and descriptor -1 leave the source's destructor nothing to do.
AsyncIo::AsyncIo(AsyncIo&& other) noexcept
    : context_(std::exchange(other.context_, 0)),
      event_fd_(std::exchange(other.event_fd_, -1)),
      transfers_(std::move(other.transfers_)),
      free_(std::move(other.free_)) {}

AsyncIo::~AsyncIo() {
  // Waits for every transfer still out (cancelled where the file allows),
  // so that no buffer goes while the kernel may still fill it.
  if (context_ != 0) io_destroy(context_);
  if (event_fd_ >= 0) ::close(event_fd_);
}

AsyncIo::Transfer* AsyncIo::take() {
  // Growing a deque at its end does not move the elements, whose addresses the kernel holds.
  if (free_.empty()) return &transfers_.emplace_back();
  Transfer* transfer = free_.back();
  free_.pop_back();
  return transfer;
}

AsyncIo::Transfer* AsyncIo::submit(Transfer* transfer, int fd, std::uint16_t opcode, const void* owner) {
  transfer->owner = owner;
  auto& request = transfer->request;
  request = iocb{};
  request.aio_data = reinterpret_cast<std::uint64_t>(transfer);
  request.aio_lio_opcode = opcode;
  request.aio_fildes = static_cast<std::uint32_t>(fd);
  // The buffer must not be resized from here until the transfer has ended, or the kernel would use
  // freed memory.
  request.aio_buf = reinterpret_cast<std::uint64_t>(transfer->buffer.data());
  request.aio_nbytes = transfer->buffer.size();
  request.aio_flags = IOCB_FLAG_RESFD;
  request.aio_resfd = static_cast<std::uint32_t>(event_fd_);
  iocb* list[] = {&request};
  if (io_submit(context_, 1, list) != 1) {
    // release() may allocate, which can change the errno meant for the caller.
    const int saved = errno;
    release(transfer);
    errno = saved;
    return nullptr;
  }
  return transfer;
}

AsyncIo::Transfer* AsyncIo::read(int fd, std::size_t length, const void* owner) {
  Transfer* transfer = take();
  transfer->buffer.assign(length, 0);
  return submit(transfer, fd, IOCB_CMD_PREAD, owner);
}

AsyncIo::Transfer* AsyncIo::write(int fd, std::span<const std::uint8_t> bytes, const void* owner) {
  Transfer* transfer = take();
  // Copied, so the caller's bytes need not outlive this call.
  transfer->buffer.assign(bytes.begin(), bytes.end());
  return submit(transfer, fd, IOCB_CMD_PWRITE, owner);
}

std::vector<AsyncIo::Ended> AsyncIo::ended() {
  std::uint64_t count = 0;
  // The counter is cleared before events are collected: a transfer ending in between makes the
  // descriptor readable again, at worst for an empty call, while the other order could lose its
  // wake-up.
  [[maybe_unused]] const auto drained = ::read(event_fd_, &count, sizeof count);
  std::vector<Ended> out;
  std::array<io_event, kDepth> events{};
  timespec none{0, 0};
  while (true) {
    const long got = io_getevents(context_, 0, kDepth, events.data(), &none);
    if (got <= 0) break;
    for (long i = 0; i < got; ++i) {
      auto* transfer = reinterpret_cast<Transfer*>(events[i].data);
      if (transfer->owner == nullptr) {
        release(transfer);
      } else {
        out.push_back({transfer, static_cast<long>(events[i].res)});
      }
    }
  }
  return out;
}

// Call once for each transfer: a second call would list it twice, and take() would give one buffer
// to two transfers.
void AsyncIo::release(Transfer* transfer) {
  transfer->owner = nullptr;
  free_.push_back(transfer);
}

// Cancels nothing: ended() sees the null owner later and releases the transfer without reporting
// it.
void AsyncIo::disown(const void* owner) {
  for (auto& transfer : transfers_) {
    if (transfer.owner == owner) transfer.owner = nullptr;
  }
}

}  // namespace kelo::sim::gadget
