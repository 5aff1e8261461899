#pragma once

#include <mutex>

#include "sim/umockdev/responders/ioctl_responder.h"

namespace kelo::sim::umockdev {

// What the testbed learns from the programs that open an emulated tty. The
// client key tells the programs (their opens) apart.
class TtyObserver {
 public:
  using Client = const void*;
  virtual ~TtyObserver() = default;
  virtual void opened(Client client) = 0;
  virtual void closed(Client client) = 0;
  // Before a modem-control ioctl of the client: 0, or the errno it fails
  // with (the device refused this open: held by someone else, say).
  // changes_lines: the ioctl changes DTR or RTS, rather than reading them or
  // setting them as they are (as libserialport's open does).
  virtual int admit(Client client, bool changes_lines) = 0;
  virtual void modem_lines(Client client, bool dtr, bool rts) = 0;
};

// Answers the modem-control ioctls of a pty-backed tty from stored bits
// (a pty has none of its own) and runs every other ioctl on the real pty.
class TtyResponder final : public IoctlResponder {
 public:
  explicit TtyResponder(TtyObserver& observer) : observer_(&observer) {}

  void client_connected(UMockdevIoctlClient* client) override;
  void handle_ioctl(UMockdevIoctlClient* client) override;
  // The tty was unplugged: modem ioctls fail with EIO and the observer hears
  // nothing more.
  void disconnect();

 private:
  static void client_closed(void* self, const void* client);

  std::mutex mutex_;
  TtyObserver* observer_;
  int modem_bits_ = 0;
};

}  // namespace kelo::sim::umockdev
