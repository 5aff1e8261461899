#pragma once

#include <poll.h>
#include <umockdev.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/umockdev/pty_node.h"
#include "sim/umockdev/responders/slave_watch.h"
#include "sim/model/emulator.h"
#include "sim/umockdev/responders/tty_responder.h"
#include "sim/umockdev/waker.h"

namespace kelo::sim::umockdev {

// One controller serial port as programs see it: /dev/<name>, a pty whose
// far end the testbed serves. Each open of the node is a session of the
// emulator's port; the line settings come from the pty's termios (a baud
// rate change never passes the preload) and the modem ioctls; the close of
// a session is where the emulator sees a 1200-baud touch.
class EmulatedTty final : public TtyObserver {
 public:
  // Makes the node and attaches its ioctl handler; the sysfs entry is the
  // caller's. model_name: the emulator's name for the port ("/dev/ttyACM0").
  static std::expected<std::unique_ptr<EmulatedTty>, std::string> plug(UMockdevTestbed* testbed,
                                                                       Emulator& emulator, Waker& waker,
                                                                       std::string model_name);
  EmulatedTty(const EmulatedTty&) = delete;
  EmulatedTty& operator=(const EmulatedTty&) = delete;
  // Unplugs: the handler is detached, and a program that still holds the
  // port gets EIO.
  ~EmulatedTty() override;

  const std::string& device_node() const { return device_node_; }  // "/dev/ttyACM0"
  // The master to poll while a program holds the port.
  std::optional<pollfd> poll_request();
  // Bytes from the program to the controller; a hang-up of the last holder.
  void serve(short revents);
  // Bytes from the controller to the program.
  void deliver();
  // The kernel's open and close events of the slave end (-1 without them).
  int close_watch_fd() const;
  void note_closes();

  void opened(Client client) override;
  void closed(Client client) override;
  int admit(Client client, bool changes_lines) override;
  void modem_lines(Client client, bool dtr, bool rts) override;

 private:
  struct Opener {
    bool resolved = false;
    std::optional<Emulator::SessionId> session;
    std::optional<device::SerialFailure> refusal;
  };

  EmulatedTty(UMockdevTestbed* testbed, Emulator& emulator, Waker& waker, std::string model_name,
              PtyNode node);
  // Opens the emulator's session for an open of the node, once (mutex held).
  void resolve(Opener& opener);
  std::optional<Emulator::SessionId> live_session() const;
  device::SerialSettings line_settings() const;
  void flush_unsent();
  // Every open so far was closed: their sessions end (mutex held).
  void drain_closes();
  void end_session(Opener& opener);

  UMockdevTestbed* testbed_;
  Emulator& emulator_;
  Waker& waker_;
  const std::string model_name_;
  const std::string device_node_;
  PtyNode node_;
  std::shared_ptr<TtyResponder> responder_;
  UMockdevIoctlBase* handler_ = nullptr;
  std::optional<SlaveWatch> watch_;

  std::mutex mutex_;
  std::map<Client, Opener> openers_;
  bool hung_up_ = true;  // nobody holds the slave end (the master reports POLLHUP)
  bool dtr_ = true;
  bool rts_ = true;
  std::vector<std::uint8_t> unsent_;  // controller bytes the pty has not taken yet
};

// The baud rate of a termios speed constant (0 for an unknown one).
std::uint32_t baud_rate_of(unsigned speed);

}  // namespace kelo::sim::umockdev
