/*
 * Forwards host-side serial and USB calls to the emulated controllers, holding one mutex and first
 * bringing each controller up to the present. Serial calls go from a session number through
 * serial_sessions_ to a listing entry, which is either a controller index or another port handled
 * right here. USB calls go from a session to a controller index and generation, checked again at
 * each use. Controllers and listing entries are only ever added, so stored indexes stay valid.
 * Serial and USB sessions draw from one counter starting at 1, so a number belongs to one session
 * only.
 */
#include "sim/model/emulator.h"

namespace kelo::sim {

using device::SerialFailure;
using device::UsbFailure;

Emulator::Emulator(device::Clock& clock) : clock_(clock) {}

// Names are drawn in a fixed order, port before boot port: with both empty, the first controller
// gets /dev/ttyACM0 and /dev/ttyACM1, the second 2 and 3. The returned reference stays good when
// more controllers are added, because the vector moves only the owning pointers.
Controller& Emulator::add_controller(ControllerConfig config) {
  std::lock_guard lock(mutex_);
  if (config.port_name.empty()) config.port_name = port_namer_.next();
  if (config.boot_port_name.empty()) config.boot_port_name = port_namer_.next();
  // The controller gets a reference to this same mutex, so its own calls and the emulator's
  // exclude each other.
  controllers_.push_back(std::make_unique<Controller>(mutex_, clock_, port_namer_, std::move(config)));
  // Taken after the push, so size minus one is the new controller's index: the first one is entry
  // value 0.
  listing_.emplace_back(controllers_.size() - 1);
  return *controllers_.back();
}

void Emulator::add_other_port(device::SerialPortInfo port) {
  std::lock_guard lock(mutex_);
  listing_.emplace_back(OtherPort{std::move(port), std::nullopt});
}

// An index equal to or above controller_count() throws std::out_of_range. The lock covers just the
// lookup, not later use of the reference.
Controller& Emulator::controller(std::size_t index) {
  std::lock_guard lock(mutex_);
  return *controllers_.at(index);
}

std::size_t Emulator::controller_count() const {
  std::lock_guard lock(mutex_);
  return controllers_.size();
}

// The caller must hold mutex_, which a thread cannot lock twice. The clock is read once, so all
// controllers reach the same instant, and callers pass that instant on to the action that follows;
// a second reading could step over a deadline not yet handled.
TimePoint Emulator::update_locked() {
  const auto now = clock_.now();
  for (auto& controller : controllers_) controller->update(now);
  return now;
}

void Emulator::update() {
  std::lock_guard lock(mutex_);
  update_locked();
}

// Updating first settles what is already due, so the result comes from the state after it. Takes
// the earliest of the controllers' deadlines: from 40 ms, none and 25 ms it returns the 25 ms one.
std::optional<TimePoint> Emulator::next_deadline() {
  std::lock_guard lock(mutex_);
  update_locked();
  std::optional<TimePoint> next;
  for (const auto& controller : controllers_) {
    const auto t = controller->next_deadline();
    if (t && (!next || *t < *next)) next = t;
  }
  return next;
}

// The sum reveals a change in one controller as long as the single versions only grow; if one
// could fall while another rose, the total might stay the same.
std::uint64_t Emulator::topology_version() {
  std::lock_guard lock(mutex_);
  update_locked();
  std::uint64_t version = 0;
  for (const auto& controller : controllers_) version += controller->topology_version();
  return version;
}

// --- serial ---

std::string Emulator::usb_port_path(std::size_t index) { return "1-" + std::to_string(index + 1); }

std::vector<device::SerialPortInfo> Emulator::serial_ports() {
  std::lock_guard lock(mutex_);
  update_locked();
  std::vector<device::SerialPortInfo> ports;
  for (const auto& entry : listing_) {
    if (const auto* index = std::get_if<std::size_t>(&entry)) {
      if (auto port = controllers_[*index]->serial_port()) {
        // The path follows the controller index, not the place in the listing: if another port was
        // added first, controller 0 is listed second but still gets "1-1".
        port->usb_path = usb_port_path(*index);
        ports.push_back(std::move(*port));
      }
    } else {
      ports.push_back(std::get<OtherPort>(entry).info);
    }
  }
  return ports;
}

// Searches in listing order and stops at the first port with this name, even if opening it fails.
// A controller that shows no port at the moment is passed over, so its name gives NoSuchPort.
std::expected<Emulator::SessionId, SerialFailure> Emulator::open_serial(
    const std::string& name, const device::SerialSettings& settings) {
  std::lock_guard lock(mutex_);
  const auto now = update_locked();
  for (std::size_t i = 0; i < listing_.size(); ++i) {
    auto& entry = listing_[i];
    if (const auto* index = std::get_if<std::size_t>(&entry)) {
      auto& controller = *controllers_[*index];
      const auto port = controller.serial_port();
      if (!port || port->name != name) continue;
      // A number is used up even when the controller refuses the open; gaps are harmless, reuse
      // would not be.
      const auto session = next_session_++;
      if (auto opened = controller.open_serial(session, settings, now); !opened) {
        return std::unexpected(opened.error());
      }
      // Stores the listing position, not the controller index. With another port at entry 0,
      // controller 0 is found through entry 1.
      serial_sessions_[session] = i;
      return session;
    }
    auto& other = std::get<OtherPort>(entry);
    if (other.info.name != name) continue;
    if (other.session) return std::unexpected(SerialFailure::Busy);
    other.session = next_session_++;
    serial_sessions_[*other.session] = i;
    return *other.session;
  }
  return std::unexpected(SerialFailure::NoSuchPort);
}

// An unknown or already closed session is ignored, so closing twice does nothing.
void Emulator::close_serial(SessionId session) {
  std::lock_guard lock(mutex_);
  const auto now = update_locked();
  const auto found = serial_sessions_.find(session);
  if (found == serial_sessions_.end()) return;
  // The entry must be fetched before the erase, which invalidates the iterator. The reference
  // itself points into listing_ and survives.
  auto& entry = listing_[found->second];
  serial_sessions_.erase(found);
  if (const auto* index = std::get_if<std::size_t>(&entry)) {
    controllers_[*index]->close_serial(session, now);
  } else {
    std::get<OtherPort>(entry).session.reset();
  }
}

std::expected<std::size_t, SerialFailure> Emulator::read_serial(SessionId session,
                                                                std::span<std::uint8_t> buffer) {
  std::lock_guard lock(mutex_);
  update_locked();
  const auto found = serial_sessions_.find(session);
  if (found == serial_sessions_.end()) return std::unexpected(SerialFailure::Io);
  if (const auto* index = std::get_if<std::size_t>(&listing_[found->second])) {
    return controllers_[*index]->read_serial(session, buffer);
  }
  return 0;  // other ports stay silent
}

std::expected<std::size_t, SerialFailure> Emulator::write_serial(SessionId session,
                                                                 std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  const auto now = update_locked();
  const auto found = serial_sessions_.find(session);
  if (found == serial_sessions_.end()) return std::unexpected(SerialFailure::Io);
  if (const auto* index = std::get_if<std::size_t>(&listing_[found->second])) {
    return controllers_[*index]->write_serial(session, bytes, now);
  }
  // Other ports swallow the data and report all of it as written, so a host sees a silent device
  // rather than an error.
  return bytes.size();
}

std::expected<void, SerialFailure> Emulator::set_dtr(SessionId session, bool level) {
  std::lock_guard lock(mutex_);
  const auto now = update_locked();
  const auto found = serial_sessions_.find(session);
  if (found == serial_sessions_.end()) return std::unexpected(SerialFailure::Io);
  if (const auto* index = std::get_if<std::size_t>(&listing_[found->second])) {
    return controllers_[*index]->set_dtr(session, level, now);
  }
  return {};
}

std::expected<void, SerialFailure> Emulator::set_line(SessionId session,
                                                      const device::SerialSettings& settings) {
  std::lock_guard lock(mutex_);
  update_locked();
  const auto found = serial_sessions_.find(session);
  if (found == serial_sessions_.end()) return std::unexpected(SerialFailure::Io);
  if (const auto* index = std::get_if<std::size_t>(&listing_[found->second])) {
    return controllers_[*index]->set_line(session, settings);
  }
  return {};
}

std::expected<std::size_t, SerialFailure> Emulator::serial_pending(SessionId session) {
  std::lock_guard lock(mutex_);
  update_locked();
  const auto found = serial_sessions_.find(session);
  if (found == serial_sessions_.end()) return std::unexpected(SerialFailure::Io);
  if (const auto* index = std::get_if<std::size_t>(&listing_[found->second])) {
    auto& controller = *controllers_[*index];
    // Checked before the count, so a host can tell a port that is gone from one that merely has
    // nothing to read.
    if (!controller.serial_alive(session)) return std::unexpected(SerialFailure::NoSuchPort);
    return controller.serial_pending(session);
  }
  return 0;
}

// --- USB ---

std::vector<UsbDeviceId> Emulator::usb_devices() {
  std::lock_guard lock(mutex_);
  update_locked();
  std::vector<UsbDeviceId> devices;
  for (std::size_t i = 0; i < controllers_.size(); ++i) {
    if (controllers_[i]->on_usb()) devices.push_back({i, controllers_[i]->generation()});
  }
  return devices;
}

// Gives null for an index out of range, a controller off the bus or an older enumeration: {0, 3}
// no longer matches once controller 0 is at generation 4. Needs mutex_ held and a fresh update, or
// the state compared would be stale.
Controller* Emulator::usb_device_locked(UsbDeviceId device) {
  if (device.controller >= controllers_.size()) return nullptr;
  auto& controller = *controllers_[device.controller];
  if (!controller.on_usb() || controller.generation() != device.generation) return nullptr;
  return &controller;
}

// A session whose device has left stays in the map but resolves to null, so calls on it give
// NoDevice until usb_close removes it, even if the controller has come back.
Controller* Emulator::usb_session_locked(SessionId session) {
  const auto found = usb_sessions_.find(session);
  if (found == usb_sessions_.end()) return nullptr;
  return usb_device_locked({found->second.controller, found->second.generation});
}

std::expected<std::vector<std::uint8_t>, UsbFailure> Emulator::usb_device_descriptor(UsbDeviceId device) {
  std::lock_guard lock(mutex_);
  update_locked();
  auto* controller = usb_device_locked(device);
  if (!controller) return std::unexpected(UsbFailure::NoDevice);
  return controller->raw_device_descriptor();
}

std::expected<std::vector<std::uint8_t>, UsbFailure> Emulator::usb_config_descriptor(UsbDeviceId device,
                                                                                     std::uint8_t index) {
  std::lock_guard lock(mutex_);
  update_locked();
  auto* controller = usb_device_locked(device);
  if (!controller) return std::unexpected(UsbFailure::NoDevice);
  // There is one configuration, index 0. The device check comes first, so a vanished device gives
  // NoDevice whatever the index.
  if (index != 0) return std::unexpected(UsbFailure::NotFound);
  return controller->raw_config_descriptor();
}

std::expected<UsbStrings, UsbFailure> Emulator::usb_strings(UsbDeviceId device) {
  std::lock_guard lock(mutex_);
  update_locked();
  auto* controller = usb_device_locked(device);
  if (!controller) return std::unexpected(UsbFailure::NoDevice);
  return controller->raw_strings();
}

std::expected<Emulator::SessionId, UsbFailure> Emulator::usb_open(UsbDeviceId device) {
  std::lock_guard lock(mutex_);
  const auto now = update_locked();
  auto* controller = usb_device_locked(device);
  if (!controller) return std::unexpected(UsbFailure::NoDevice);
  const auto session = next_session_++;
  if (auto opened = controller->usb_open(session, now); !opened) return std::unexpected(opened.error());
  // Recorded only after the controller accepted the session, with the generation it was opened
  // under.
  usb_sessions_[session] = {device.controller, device.generation};
  return session;
}

void Emulator::usb_close(SessionId session) {
  std::lock_guard lock(mutex_);
  update_locked();
  // The lookup needs the map entry, so the erase comes after it. The entry goes even when the
  // device has left and there is no controller to tell.
  if (auto* controller = usb_session_locked(session)) controller->usb_close(session);
  usb_sessions_.erase(session);
}

std::expected<void, UsbFailure> Emulator::usb_claim(SessionId session, std::uint8_t interface_number) {
  std::lock_guard lock(mutex_);
  update_locked();
  auto* controller = usb_session_locked(session);
  if (!controller) return std::unexpected(UsbFailure::NoDevice);
  return controller->usb_claim(session, interface_number);
}

std::expected<void, UsbFailure> Emulator::usb_release(SessionId session, std::uint8_t interface_number) {
  std::lock_guard lock(mutex_);
  update_locked();
  auto* controller = usb_session_locked(session);
  if (!controller) return std::unexpected(UsbFailure::NoDevice);
  return controller->usb_release(session, interface_number);
}

std::expected<void, UsbFailure> Emulator::usb_set_alt(SessionId session, std::uint8_t interface_number,
                                                      std::uint8_t alternate_setting) {
  std::lock_guard lock(mutex_);
  update_locked();
  auto* controller = usb_session_locked(session);
  if (!controller) return std::unexpected(UsbFailure::NoDevice);
  return controller->usb_set_alt(session, interface_number, alternate_setting);
}

std::expected<std::size_t, UsbFailure> Emulator::usb_control(SessionId session, const device::UsbSetup& setup,
                                                             std::span<std::uint8_t> data) {
  std::lock_guard lock(mutex_);
  const auto now = update_locked();
  auto* controller = usb_session_locked(session);
  if (!controller) return std::unexpected(UsbFailure::NoDevice);
  return controller->usb_control(session, setup, data, now);
}

// The session stays in the map whatever the outcome, so the caller still has to close it.
std::expected<ResetOutcome, UsbFailure> Emulator::usb_reset(SessionId session) {
  std::lock_guard lock(mutex_);
  const auto now = update_locked();
  auto* controller = usb_session_locked(session);
  if (!controller) return std::unexpected(UsbFailure::NoDevice);
  return controller->usb_reset(session, now);
}

}  // namespace kelo::sim
