#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "ioctl_responder.h"

namespace kelo::sim::testbed {

// What the testbed learns from the ioctls on an emulated tty.
class TtyObserver {
 public:
  virtual ~TtyObserver() = default;
  virtual void opened() = 0;
  // DTR or RTS changed; the baud rate is the line's current one.
  virtual void modem_lines(bool dtr, bool rts) = 0;
};

// Answers the modem-control ioctls of a pty-backed tty from stored bits
// (a pty has none of its own) and runs every other ioctl on the real pty.
class TtyResponder final : public IoctlResponder {
 public:
  explicit TtyResponder(TtyObserver& observer) : observer_(&observer) {}

  void client_connected(UMockdevIoctlClient* client) override;
  void handle_ioctl(UMockdevIoctlClient* client) override;
  // The tty was unplugged: modem ioctls fail with EIO and nobody is told
  // any more.
  void disconnect();

 private:
  std::mutex mutex_;
  TtyObserver* observer_;
  int modem_bits_ = 0;
};

}  // namespace kelo::sim::testbed
