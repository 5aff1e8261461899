/*
 * Joins a pty to the emulator's serial port: bytes, line settings, opens and closes of the program
 * on the slave end become calls on an emulator session. An open is only registered at first; its
 * session starts with the first admitted ioctl or the first bytes written. The ioctl callbacks and
 * the polling calls share the opener table, the line bits and the unsent bytes under one mutex.
 * Pending closes are drained before an ioctl touches the openers, so that old holders are gone
 * before new ones are judged.
 */
#include "sim/umockdev/emulated_tty.h"

#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "sim/umockdev/sysfs_description.h"

namespace kelo::sim::umockdev {

namespace {

constexpr std::size_t kChunk = 4096;

int serial_errno(device::SerialFailure failure) {
  switch (failure) {
    case device::SerialFailure::NoSuchPort:
      return ENODEV;
    case device::SerialFailure::Busy:
      return EBUSY;
    case device::SerialFailure::Config:
      return EINVAL;
    case device::SerialFailure::Io:
      return EIO;
  }
  return EIO;
}

}  // namespace

std::uint32_t baud_rate_of(unsigned speed) {
  struct Entry {
    speed_t constant;
    std::uint32_t rate;
  };
  // Speed constants are codes, not rates: on Linux B9600 is 13. B0 has no entry and so gives 0,
  // like an unknown speed.
  static constexpr Entry kRates[] = {
      {B50, 50},         {B75, 75},         {B110, 110},         {B134, 134},         {B150, 150},
      {B200, 200},       {B300, 300},       {B600, 600},         {B1200, 1200},       {B1800, 1800},
      {B2400, 2400},     {B4800, 4800},     {B9600, 9600},       {B19200, 19200},     {B38400, 38400},
      {B57600, 57600},   {B115200, 115200}, {B230400, 230400},   {B460800, 460800},   {B500000, 500000},
      {B576000, 576000}, {B921600, 921600}, {B1000000, 1000000}, {B2000000, 2000000}, {B4000000, 4000000},
  };
  for (const auto& entry : kRates) {
    if (entry.constant == speed) return entry.rate;
  }
  return 0;
}

std::expected<std::unique_ptr<EmulatedTty>, std::string> EmulatedTty::plug(UMockdevTestbed* testbed,
                                                                           Emulator& emulator, Waker& waker,
                                                                           std::string model_name) {
  if (!model_name.starts_with("/dev/tty")) {
    return std::unexpected("the port name " + model_name + " is no /dev/tty... name");
  }
  // Drops "/dev/", so "/dev/ttyACM0" becomes "ttyACM0"; the prefix check above guarantees that the
  // name is long enough.
  const std::string name = model_name.substr(5);
  const std::string device_number = std::to_string(kAcmMajor) + ":" + std::to_string(tty_minor(name));
  gchar* root = umockdev_testbed_get_root_dir(testbed);
  auto node = PtyNode::create(root, name, device_number);
  g_free(root);
  if (!node) return std::unexpected(node.error());

  std::unique_ptr<EmulatedTty> tty(
      new EmulatedTty(testbed, emulator, waker, std::move(model_name), std::move(*node)));
  GError* error = nullptr;
  if (!umockdev_testbed_attach_ioctl(testbed, tty->device_node_.c_str(), tty->handler_, &error)) {
    std::string reason = error ? error->message : "attach failed";
    if (error) g_error_free(error);
    return std::unexpected(reason);
  }
  return tty;
}

// Members are initialised in the order the header declares them, and this list depends on it:
// device_node_ copies the member because the parameter has been moved from, handler_ needs
// responder_, and watch_ needs the slave of node_.
EmulatedTty::EmulatedTty(UMockdevTestbed* testbed, Emulator& emulator, Waker& waker, std::string model_name,
                         PtyNode node)
    : testbed_(testbed),
      emulator_(emulator),
      waker_(waker),
      model_name_(std::move(model_name)),
      device_node_(model_name_),
      node_(std::move(node)),
      responder_(std::make_shared<TtyResponder>(*this)),
      handler_(make_ioctl_handler(responder_)),
      watch_(SlaveWatch::create(node_.slave())) {}

EmulatedTty::~EmulatedTty() {
  // The ioctl path is cut first, while the members its callbacks use still exist; only then is the
  // pty hung up.
  umockdev_testbed_detach_ioctl(testbed_, device_node_.c_str(), nullptr);
  // After this, no call of the responder reaches this object.
  responder_->disconnect();
  node_.hang_up();
  g_object_unref(handler_);
}

std::optional<pollfd> EmulatedTty::poll_request() {
  std::lock_guard lock(mutex_);
  // A master without slave holders reports POLLHUP whatever events are asked for, so polling it
  // would return at once, again and again.
  if (node_.master() < 0 || hung_up_) return std::nullopt;
  // POLLOUT is asked for only while bytes wait, as a pty with room would otherwise end every poll
  // immediately.
  return pollfd{node_.master(), static_cast<short>(POLLIN | (unsent_.empty() ? 0 : POLLOUT)), 0};
}

void EmulatedTty::serve(short revents) {
  std::lock_guard lock(mutex_);
  if (revents & POLLIN) {
    std::array<std::uint8_t, kChunk> buffer;
    ssize_t count = 0;
    // Reads until nothing is left, which needs a non-blocking master: a blocking read would stall
    // here with the mutex held. Bytes that arrive while no session can be had, as after a refusal,
    // are dropped.
    while ((count = read(node_.master(), buffer.data(), buffer.size())) > 0) {
      auto session = live_session();
      if (!session) {
        // A program that writes before any modem ioctl: its open becomes a
        // session now.
        for (auto& [client, opener] : openers_) {
          if (!opener.resolved) {
            resolve(opener);
            break;
          }
        }
        session = live_session();
      }
      if (session) {
        [[maybe_unused]] const auto taken = emulator_.write_serial(
            *session, std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(count)));
      }
    }
  }
  if (revents & POLLOUT) flush_unsent();
  // The last holder closed the port: stop polling until the next open (the
  // close itself arrives separately). Looked at again here, as a program may
  // have opened the port since the poll.
  if ((revents & POLLHUP) && !(revents & POLLIN)) {
    pollfd again{node_.master(), POLLIN, 0};
    // POLLIN beside POLLHUP means that the program wrote before it closed; polling then goes on,
    // so that those bytes are read first.
    hung_up_ = poll(&again, 1, 0) == 1 && (again.revents & POLLHUP) && !(again.revents & POLLIN);
  }
}

void EmulatedTty::deliver() {
  std::lock_guard lock(mutex_);
  const auto session = live_session();
  if (!session) return;
  std::array<std::uint8_t, kChunk> buffer;
  while (true) {
    const auto got = emulator_.read_serial(*session, buffer);
    if (!got || *got == 0) break;
    // New bytes go behind those the pty has not taken yet, which keeps their order.
    unsent_.insert(unsent_.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*got));
  }
  flush_unsent();
}

void EmulatedTty::flush_unsent() {
  while (!unsent_.empty() && node_.master() >= 0) {
    const ssize_t written = write(node_.master(), unsent_.data(), unsent_.size());
    if (written <= 0) return;  // the pty is full: POLLOUT brings the rest
    // A write may take only a part: of 5000 bytes with 4095 taken, 905 stay for the next round.
    unsent_.erase(unsent_.begin(), unsent_.begin() + written);
  }
}

std::optional<Emulator::SessionId> EmulatedTty::live_session() const {
  // The pty does not tell which holder wrote, so traffic belongs to the first session in map
  // order.
  for (const auto& [client, opener] : openers_) {
    if (opener.session) return opener.session;
  }
  return std::nullopt;
}

device::SerialSettings EmulatedTty::line_settings() const {
  device::SerialSettings settings;
  termios line{};
  // On Linux the master reads the slave's termios, so this sees the program's latest speed. If the
  // call fails, the default baud rate stays.
  if (node_.master() >= 0 && tcgetattr(node_.master(), &line) == 0)
    settings.baud_rate = baud_rate_of(cfgetospeed(&line));
  settings.dtr = dtr_;
  settings.rts = rts_;
  return settings;
}

void EmulatedTty::resolve(Opener& opener) {
  if (opener.resolved) return;
  // Set before the attempt, so an opener asks the emulator once; a refusal is kept and answers its
  // later ioctls too.
  opener.resolved = true;
  auto session = emulator_.open_serial(model_name_, line_settings());
  if (session) {
    opener.session = *session;
  } else {
    opener.refusal = session.error();
  }
}

int EmulatedTty::close_watch_fd() const { return watch_ ? watch_->fd() : -1; }

void EmulatedTty::note_closes() {
  {
    std::lock_guard lock(mutex_);
    drain_closes();
  }
  // Woken after the mutex is released, so the other thread need not wait for it.
  waker_.wake();
}

void EmulatedTty::drain_closes() {
  // Openers are registered only after their own open was drained, so when
  // the count of holders reaches zero every registered opener has closed.
  if (!watch_ || !watch_->drain()) return;
  for (auto& [client, opener] : openers_) end_session(opener);
  openers_.clear();
}

void EmulatedTty::end_session(Opener& opener) {
  // An opener without a session leaves unsent_ alone, as those bytes may belong to another holder.
  if (!opener.session) return;
  // The line as the program left it: a close at 1200 baud is a touch.
  const auto session = *opener.session;
  // The speed may have changed since the last ioctl, so it is passed on before the close: after
  // B1200, the emulator gets 1200 first and then the close.
  [[maybe_unused]] const auto set = emulator_.set_line(session, line_settings());
  emulator_.close_serial(session);
  opener.session.reset();
  // Output of this session must not reach the next program that opens the port.
  unsent_.clear();
}

void EmulatedTty::opened(Client client) {
  {
    std::lock_guard lock(mutex_);
    // Drained before registering; otherwise a close left from earlier holders would remove this
    // new opener as well.
    drain_closes();
    openers_[client] = Opener{};
    hung_up_ = false;
    // Linux raises both lines when a tty is opened. The emulator learns of them when the session
    // is opened.
    dtr_ = rts_ = true;
  }
  waker_.wake();
}

void EmulatedTty::closed(Client client) {
  {
    std::lock_guard lock(mutex_);
    drain_closes();
    const auto found = openers_.find(client);
    // The drain may have ended this opener already, so a close seen both ways counts once.
    if (found == openers_.end()) return;
    end_session(found->second);
    openers_.erase(found);
  }
  waker_.wake();
}

int EmulatedTty::admit(Client client, bool changes_lines) {
  std::lock_guard lock(mutex_);
  drain_closes();
  // A client the drain has just removed gets a fresh entry here and is resolved anew.
  auto& opener = openers_[client];
  resolve(opener);
  if (!opener.refusal) return 0;
  // A port that refuses its settings still answers a query of its lines, and
  // takes them as they are: libserialport's open sets them so, and succeeds;
  // the settings asked for after it fail.
  if (*opener.refusal == device::SerialFailure::Config && !changes_lines) return 0;
  // For example, a Config refusal gives 0 for a query but EINVAL for a change, while Busy gives
  // EBUSY for both.
  return serial_errno(*opener.refusal);
}

void EmulatedTty::modem_lines(Client client, bool dtr, bool rts) {
  {
    std::lock_guard lock(mutex_);
    // Compared before dtr_ is overwritten. The bits are stored even without a session, so that a
    // later open starts with them.
    const bool dtr_changed = dtr != dtr_;
    dtr_ = dtr;
    rts_ = rts;
    const auto found = openers_.find(client);
    if (found == openers_.end() || !found->second.session) return;
    const auto session = *found->second.session;
    [[maybe_unused]] const auto set = emulator_.set_line(session, line_settings());
    // set_dtr reports edges only: a change of RTS alone, or the same DTR set again, ends with
    // set_line.
    if (dtr_changed) {
      [[maybe_unused]] const auto changed = emulator_.set_dtr(session, dtr);
    }
  }
  waker_.wake();
}

}  // namespace kelo::sim::umockdev
