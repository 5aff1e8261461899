/*
 * Emulates a USB device that moves between firmware, a setup image and a boot loader, with its
 * flash, serial port, USB requests and injected faults. Nothing runs on its own: update() replays
 * whatever fell due up to the given time, and the serial and USB calls then act on the resulting
 * state. A change of mode goes through leave(), which drops the sessions, and a pending_ entry
 * that update() later hands to appear(), which picks the mode and builds the descriptors. Faults
 * are tied to counted phases through strike(), which may take the device off the bus in the middle
 * of a call, so callers must check its result before touching session state.
 */
#include "sim/model/controller.h"

#include <algorithm>

namespace kelo::sim {

namespace {

using device::SerialFailure;
using device::UsbFailure;

constexpr std::uint8_t kGetDescriptor = 6;

// A small firmware the emulator does not recognise: what a controller in the
// field runs before its factory reset.
std::vector<std::uint8_t> field_firmware() {
  // The seed is fixed, so the bytes are the same in each run. The arithmetic is unsigned 32-bit
  // and wraps by design, and the output comes from bits 16 to 23 because the low bits of such a
  // generator repeat after short periods.
  std::vector<std::uint8_t> bytes(4096);
  std::uint32_t state = 0xC0FFEE;
  for (auto& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(state >> 16);
  }
  bytes[0] = 0x00;  // never blank
  return bytes;
}

// The position in the list is the alternate setting number: 0 selects the main flash, 1 the option
// bytes. usb_set_alt() checks the host's choice against the size of this list.
std::vector<std::string> default_alt_names(const FlashLayout& layout) {
  return {layout.describe(), "@Option Bytes  /0x1FFF7800/01*040 e"};
}

}  // namespace

// The switch has no default, so a compiler can warn when a new mode lacks a name; the "?" is
// reached only by a value outside the enum.
const char* mode_name(Mode mode) noexcept {
  switch (mode) {
    case Mode::Normal:
      return "normal";
    case Mode::Setup:
      return "setup";
    case Mode::BootLoader:
      return "boot loader";
    case Mode::Restarting:
      return "restarting";
    case Mode::Unplugged:
      return "unplugged";
  }
  return "?";
}

// Members are initialised in the order of their declaration, so config_ must stay declared ahead
// of flash_ and dfu_, which are built from it. The flash must also be loaded before appear() runs,
// because appear() may choose the mode from what the flash holds.
Controller::Controller(std::mutex& mutex, device::Clock& clock, PortNamer& port_namer,
                       ControllerConfig config)
    : mutex_(mutex),
      clock_(clock),
      port_namer_(port_namer),
      config_(std::move(config)),
      flash_(config_.layout),
      dfu_(flash_, config_.dfu) {
  if (config_.alt_names.empty()) config_.alt_names = default_alt_names(config_.layout);
  const auto firmware = config_.installed_firmware.value_or(field_firmware());
  flash_.load(config_.application_address, firmware);
  // stall_matches_ runs parallel to config_.faults.stalls, one counter for each rule at the same
  // index. Code that adds a rule must add a counter too, or stalled_by_fault() would index past
  // the end.
  stall_matches_.assign(config_.faults.stalls.size(), 0);
  appear(config_.power_up, clock_.now());
}

// --- public, locking ---

Mode Controller::mode() {
  std::lock_guard lock(mutex_);
  // Deadlines may have passed since the last call, so the state is brought up to date before it is
  // read. The other getters do the same.
  update(clock_.now());
  return mode_;
}

std::string Controller::port_name() {
  std::lock_guard lock(mutex_);
  update(clock_.now());
  const auto port = serial_port();
  return port ? port->name : std::string{};
}

void Controller::press_reset() {
  std::lock_guard lock(mutex_);
  const auto now = clock_.now();
  update(now);
  if (mode_ == Mode::Unplugged) return;
  note(now, "reset button pressed once");
  leave(now);
  // This replaces any restart already under way. A press while the device is off the bus and
  // restarting therefore starts the restart time afresh, even though leave() does nothing in that
  // state.
  pending_ = Pending{now + config_.restart_time, PowerUp::FromFlash};
}

void Controller::double_press_reset() {
  std::lock_guard lock(mutex_);
  const auto now = clock_.now();
  update(now);
  if (mode_ == Mode::Unplugged) return;
  note(now, "reset button pressed twice");
  leave(now);
  pending_ = Pending{now + config_.restart_time, PowerUp::BootLoader};
}

void Controller::unplug() {
  std::lock_guard lock(mutex_);
  const auto now = clock_.now();
  update(now);
  vanish(std::nullopt, now);
}

void Controller::replug() {
  std::lock_guard lock(mutex_);
  const auto now = clock_.now();
  update(now);
  // A device that vanished with a return time is in Restarting, not Unplugged, so replugging it
  // changes nothing and its own timer stands.
  if (mode_ != Mode::Unplugged) return;
  note(now, "plugged in");
  mode_ = Mode::Restarting;
  pending_ = Pending{now + config_.restart_time, config_.power_up};
}

void Controller::rename_at_next_appearance() {
  std::lock_guard lock(mutex_);
  rename_pending_ = true;
}

void Controller::hold_port(bool held) {
  // The flag is looked at only in open_serial(), so a session that is already open keeps working.
  std::lock_guard lock(mutex_);
  config_.faults.port_held = held;
}

void Controller::refuse_line_settings(bool refused) {
  std::lock_guard lock(mutex_);
  config_.faults.refuses_line_settings = refused;
}

void Controller::release_work() {
  std::lock_guard lock(mutex_);
  const auto now = clock_.now();
  update(now);
  note(now, "the flash work is let go");
  dfu_.hold_work(false);
}

void Controller::add_vanish(VanishFault fault) {
  std::lock_guard lock(mutex_);
  config_.faults.vanish.push_back(fault);
}

void Controller::add_stall(StallFault fault) {
  std::lock_guard lock(mutex_);
  config_.faults.stalls.push_back(fault);
  stall_matches_.push_back(0);
}

void Controller::add_phase_fault(PhaseFault fault) {
  std::lock_guard lock(mutex_);
  config_.faults.at_phase.push_back(fault);
}

unsigned Controller::occurrences(Phase phase) {
  std::lock_guard lock(mutex_);
  update(clock_.now());
  // Looked up with find() so that asking about a phase that has not come yet gives 0 without
  // adding an entry to the map.
  const auto found = phase_counts_.find(phase);
  return found == phase_counts_.end() ? 0 : found->second;
}

std::vector<std::uint8_t> Controller::flash() {
  std::lock_guard lock(mutex_);
  update(clock_.now());
  return flash_.contents();
}

std::vector<std::uint8_t> Controller::read_flash(std::uint32_t address, std::size_t length) {
  std::lock_guard lock(mutex_);
  update(clock_.now());
  return flash_.read(address, length);
}

ImageKind Controller::installed_image() {
  std::lock_guard lock(mutex_);
  update(clock_.now());
  return image_at_application_address();
}

ControllerLog Controller::log() {
  std::lock_guard lock(mutex_);
  update(clock_.now());
  auto copy = log_;
  return copy;
}

DfuRecord Controller::dfu_record() {
  std::lock_guard lock(mutex_);
  update(clock_.now());
  return dfu_.record();
}

dfu::State Controller::dfu_state() {
  std::lock_guard lock(mutex_);
  update(clock_.now());
  return dfu_.state();
}

dfu::Status Controller::dfu_status() {
  std::lock_guard lock(mutex_);
  update(clock_.now());
  return dfu_.status();
}

// --- life cycle ---

ImageKind Controller::image_at_application_address() const {
  const auto from = config_.application_address;
  return identify_image(flash_.read(from, static_cast<std::size_t>(flash_.size())));
}

void Controller::note(TimePoint now, std::string what) { log_.events.push_back({now, std::move(what)}); }

// Puts the device on the bus in a new mode. BootLoader is taken as asked, while FromFlash lets the
// image at the application address decide: blank flash gives the boot loader, the setup image
// gives Setup, and anything else, known or not, runs as Normal.
void Controller::appear(PowerUp into, TimePoint now) {
  pending_.reset();
  Mode mode = Mode::BootLoader;
  if (into == PowerUp::FromFlash) {
    switch (image_at_application_address()) {
      case ImageKind::Blank:
        mode = Mode::BootLoader;
        break;
      case ImageKind::Setup:
        mode = Mode::Setup;
        break;
      case ImageKind::Program:
      case ImageKind::Unknown:
        mode = Mode::Normal;
        break;
    }
    if (config_.faults.program_never_starts && image_at_application_address() == ImageKind::Program) {
      note(now, "program image does not start");
      // mode_ keeps its off-bus value and pending_ is already empty, so no deadline is left to
      // bring the device back; it takes a reset press or a replug. A pending rename is not used up
      // here, since nothing appeared.
      return;  // stays off the bus
    }
    if (config_.faults.program_falls_back_to_boot_loader &&
        image_at_application_address() == ImageKind::Program) {
      note(now, "program image does not start: boot loader");
      mode = Mode::BootLoader;
    }
  }
  if (rename_pending_) {
    // The flag is cleared so that one request renames once. Both names are drawn together,
    // whatever mode comes up, and stay in config_ for later appearances.
    rename_pending_ = false;
    config_.port_name = port_namer_.next();
    config_.boot_port_name = port_namer_.next();
    note(now, "comes back under new port names " + config_.port_name + " and " + config_.boot_port_name);
  }
  mode_ = mode;
  // generation_ counts appearances only, while topology_version_ also moves in leave(), so a
  // departure followed by a return raises the first by one and the second by two.
  ++generation_;
  ++topology_version_;
  dfu_alt_ = 0;
  if (mode == Mode::BootLoader) {
    dfu_.restart(now);
    BootDescriptorSettings settings;
    settings.functional = config_.dfu.functional;
    settings.functional_bytes = config_.faults.functional_descriptor;
    settings.placement = config_.functional_placement;
    settings.alt_names = config_.alt_names;
    settings.serial_interfaces = config_.boot_serial_interfaces;
    usb_ = boot_loader_descriptors({dfu::kBootLoaderVendorId, dfu::kBootLoaderProductId, 0x0200, "Arduino",
                                    "KELO Vostrel boot loader", config_.boot_serial_number},
                                   settings);
    // The overrides replace the finished descriptors as raw bytes, before the interface scan
    // below, so the claimable interfaces follow the overridden configuration rather than the
    // generated one.
    if (config_.faults.boot_device_descriptor) usb_.device = *config_.faults.boot_device_descriptor;
    if (config_.faults.boot_config_descriptor) usb_.configuration = *config_.faults.boot_config_descriptor;
    if (config_.faults.boot_languages) usb_.strings.languages = *config_.faults.boot_languages;
    note(now, "boot loader up");
  } else {
    usb_ = serial_device_descriptors(
        {config_.vendor_id, config_.product_id, 0x0100, "KELO", "KELO Vostrel", config_.serial_number});
    if (mode == Mode::Setup) {
      // Counted before setup_scenario() is called two lines down, because that function uses the
      // count to tell the first run from later ones.
      ++setup_runs_;
      setup_ = SetupRun{};
      setup_->next_handshake = now + setup_scenario().handshake_period;
      note(now, "setup image up");
    } else {
      note(now, image_at_application_address() == ImageKind::Program ? "program image up" : "firmware up");
    }
  }
  interfaces_.clear();
  // The interfaces the host can claim: those of the configuration as libusb would parse it.
  const auto& raw = usb_.configuration;
  // Walks the descriptor chain: the first byte of each entry is its length, the second its type,
  // and for type 4 (interface) the third is the interface number. A length below 2 ends the walk,
  // as a length of 0 would loop forever. Alternate settings repeat their interface number, which
  // the set folds into one entry.
  for (std::size_t at = 0; at + 2 < raw.size() && raw[at] >= 2; at += raw[at]) {
    if (raw[at + 1] == 0x04 && at + 2 < raw.size()) interfaces_.insert(raw[at + 2]);
  }
}

// Takes the device off the bus and drops everything tied to the connection: the serial session,
// unread bytes, the setup run and the USB sessions. It schedules no return, so a caller that wants
// one must set pending_ afterwards; set earlier, it would be erased here.
void Controller::leave(TimePoint now) {
  if (mode_ == Mode::Restarting || mode_ == Mode::Unplugged) return;
  note(now, std::string("left the bus (was ") + mode_name(mode_) + ")");
  mode_ = Mode::Restarting;
  ++topology_version_;
  serial_.reset();
  to_host_.clear();
  setup_.reset();
  usb_sessions_.clear();
  pending_.reset();
}

// Without a return time the device stays Unplugged until replug(). With one it waits in Restarting
// and powers up by the configured rule, whatever mode it was in when it went.
void Controller::vanish(std::optional<std::chrono::milliseconds> back_after, TimePoint now) {
  leave(now);
  mode_ = Mode::Unplugged;
  pending_.reset();
  note(now, "unplugged");
  if (back_after) {
    mode_ = Mode::Restarting;
    pending_ = Pending{now + *back_after, config_.power_up};
  }
}

// Counts one occurrence of the phase, starting from 1, and fires the faults set for exactly that
// number. Phase faults are applied before the vanish check, so a rename set for the same
// occurrence is already in force when the device returns. After a true result the sessions and
// setup_ are gone.
bool Controller::strike(Phase phase, TimePoint now) {
  const auto count = ++phase_counts_[phase];
  for (const auto& fault : config_.faults.at_phase) {
    if (fault.phase == phase && fault.occurrence == count) apply(fault, now);
  }
  for (const auto& fault : config_.faults.vanish) {
    if (fault.phase == phase && fault.occurrence == count) {
      vanish(fault.back_after, now);
      return true;
    }
  }
  return false;
}

void Controller::apply(const PhaseFault& fault, TimePoint now) {
  switch (fault.action) {
    case FaultAction::DfuError:
      note(now, "fault: the next DFU work fails");
      dfu_.fail_next_work(fault.status);
      break;
    case FaultAction::StallGetStatus:
      note(now, "fault: GETSTATUS stalls");
      // The new rule starts with no matches and occurrence 1, so it takes effect from the next
      // GETSTATUS. With times 2, the next two stall and the third goes through. It is appended to
      // the stalls list, not to the at_phase list that strike() is iterating over.
      config_.faults.stalls.push_back(StallFault{
          dfu::kClassIn, static_cast<std::uint8_t>(dfu::Request::GetStatus), std::nullopt, 1, fault.times});
      stall_matches_.push_back(0);
      break;
    case FaultAction::HoldWork:
      note(now, "fault: the flash work is held");
      dfu_.hold_work(true);
      break;
    case FaultAction::Rename:
      note(now, "fault: the next appearance is under new port names");
      rename_pending_ = true;
      break;
    case FaultAction::Silence:
      if (setup_) {
        note(now, "fault: the setup image falls silent");
        setup_->silent = true;
      }
      break;
  }
}

// Handles deadlines one at a time, earliest first, each at its own moment instead of at now, so
// the outcome does not depend on how often the clock is polled. Example: a restart due at 100 ms
// into a setup image with a 50 ms handshake period, updated at 220 ms, appears at 100, sends
// handshakes at 150 and 200, and stops because the next is due at 250.
void Controller::update(TimePoint now) {
  while (true) {
    const auto next = next_deadline();
    if (!next || *next > now) return;
    const auto at = *next;
    if (pending_ && pending_->at <= at) {
      // appear() clears pending_ first of all; that is harmless because both values are passed by
      // copy.
      appear(pending_->into, pending_->at);
    } else if (mode_ == Mode::BootLoader && dfu_.next_deadline() && *dfu_.next_deadline() <= at) {
      dfu_.update(at);
      after_dfu(at);
    } else {
      run_setup(at);
    }
  }
}

std::optional<TimePoint> Controller::next_deadline() const {
  std::optional<TimePoint> next;
  const auto consider = [&next](std::optional<TimePoint> t) {
    if (t && (!next || *t < *next)) next = t;
  };
  if (pending_) consider(pending_->at);
  if (mode_ == Mode::BootLoader) consider(dfu_.next_deadline());
  consider(setup_deadline());
  return next;
}

// Called after each piece of DFU work. When the functional descriptor has the will-detach bit, the
// device leaves by itself and starts from flash; otherwise it stays in the boot loader until
// something else, such as usb_reset(), moves it on.
void Controller::after_dfu(TimePoint now) {
  if (!dfu_.take_manifested()) return;
  note(now, "manifested");
  if ((config_.dfu.functional.attributes & dfu::kWillDetach) != 0) {
    leave(now);
    pending_ = Pending{now + config_.restart_time, PowerUp::FromFlash};
  }
}

void Controller::touch(TimePoint now) {
  // firmware_ignores_touch spares the setup image, which still reacts, while ignores_touch covers
  // both. An ignored touch is noted but neither counted in touches nor passed to strike().
  if (config_.faults.ignores_touch || (config_.faults.firmware_ignores_touch && mode_ != Mode::Setup)) {
    note(now, "1200-baud touch ignored");
    return;
  }
  ++log_.touches;
  note(now, "1200-baud touch");
  if (strike(Phase::Touch, now)) return;
  leave(now);
  // With this fault no return is scheduled after leave(), so the device stays off the bus until a
  // reset press or a replug.
  if (!config_.faults.boot_mode_never_appears) {
    pending_ = Pending{now + config_.touch_reboot_time, PowerUp::BootLoader};
  }
}

// --- the setup image ---

const SetupScenario& Controller::setup_scenario() const {
  return setup_runs_ > 1 && config_.later_setup ? *config_.later_setup : config_.setup;
}

// Gives the time of the next thing the setup image sends: a handshake until the host has answered,
// then the scenario's steps in order. An image that sends no handshake has no deadline, yet
// receive() still accepts an answer, which starts the steps.
std::optional<TimePoint> Controller::setup_deadline() const {
  if (mode_ != Mode::Setup || !setup_ || setup_->silent) return std::nullopt;
  if (!setup_->answered) {
    if (!setup_scenario().sends_handshake) return std::nullopt;
    return setup_->next_handshake;
  }
  if (setup_->next_step < setup_scenario().steps.size()) return setup_->next_step_at;
  return std::nullopt;
}

void Controller::run_setup(TimePoint now) {
  if (!setup_) return;
  if (!setup_->answered) {
    // strike() has to come first: if the device vanished, setup_ is empty and the short circuit
    // keeps it from being read. A fault may also have set silent just now, in which case this
    // handshake is no longer sent and setup_deadline() gives no further deadline.
    if (strike(Phase::Handshake, now) || setup_->silent) return;
    if (serial_) to_host_.insert(to_host_.end(), {0xFF, 0x55});
    setup_->next_handshake += setup_scenario().handshake_period;
    return;
  }
  if (strike(Phase::StatusStep, now) || setup_->silent) return;
  const auto& steps = setup_scenario().steps;
  const auto& bytes = steps[setup_->next_step].bytes;
  // Bytes sent while no host has the port open are lost, but the step still counts as done and the
  // schedule moves on.
  if (serial_) to_host_.insert(to_host_.end(), bytes.begin(), bytes.end());
  // Each pause is measured from the step before it. With an answer at 1000 ms and pauses of 100
  // and 250 ms, the steps are sent at 1100 and 1350.
  if (++setup_->next_step < steps.size()) setup_->next_step_at += steps[setup_->next_step].pause;
}

// Looks for the host's answer, 0xFF followed by 0x55. last_was_ff outlives the call, so the pair
// is found even when it is split over two writes, and FF FF 55 also matches. All bytes are logged
// in any mode, but those after the match have no further effect.
void Controller::receive(std::span<const std::uint8_t> bytes, TimePoint now) {
  log_.received.insert(log_.received.end(), bytes.begin(), bytes.end());
  if (mode_ != Mode::Setup || !setup_ || setup_->answered) return;
  for (auto b : bytes) {
    if (setup_->last_was_ff && b == 0x55) {
      setup_->answered = true;
      note(now, "handshake answered");
      if (!setup_scenario().steps.empty()) setup_->next_step_at = now + setup_scenario().steps.front().pause;
      // Kept as the last step because it may take the device off the bus and empty setup_.
      strike(Phase::HandshakeAnswered, now);
      return;
    }
    setup_->last_was_ff = b == 0xFF;
  }
}

// --- serial side ---

std::optional<device::SerialPortInfo> Controller::serial_port() const {
  switch (mode_) {
    case Mode::Normal:
    case Mode::Setup:
      return device::SerialPortInfo{.name = config_.port_name,
                                    .usb = true,
                                    .vendor_id = config_.vendor_id,
                                    .product_id = config_.product_id,
                                    .serial_number = config_.serial_number,
                                    .usb_path = std::nullopt};
    case Mode::BootLoader:
      return device::SerialPortInfo{.name = config_.boot_port_name,
                                    .usb = true,
                                    .vendor_id = dfu::kBootLoaderVendorId,
                                    .product_id = dfu::kBootLoaderProductId,
                                    .serial_number = config_.boot_serial_number,
                                    .usb_path = std::nullopt};
    default:
      return std::nullopt;
  }
}

std::expected<void, SerialFailure> Controller::open_serial(SessionId id,
                                                           const device::SerialSettings& settings,
                                                           TimePoint now) {
  if (!serial_port()) return std::unexpected(SerialFailure::NoSuchPort);
  // One session at a time: a port held by the fault looks to the host just like one that is
  // already open.
  if (config_.faults.port_held || serial_) return std::unexpected(SerialFailure::Busy);
  if (config_.faults.refuses_line_settings) return std::unexpected(SerialFailure::Config);
  serial_ = SerialSession{id, settings};
  log_.serial_opens.push_back(
      {now, serial_port()->name, settings.baud_rate, settings.dtr, settings.rts, settings.timeout});
  return {};
}

// A session dies with close_serial() or when the device leaves the bus. Comparing ids keeps a
// handle from before a restart from acting on a session opened since under another id.
bool Controller::serial_alive(SessionId id) const { return serial_ && serial_->id == id; }

void Controller::close_serial(SessionId id, TimePoint now) {
  if (!serial_alive(id)) return;
  // Worked out before the session is dropped, since it needs its settings. What counts is the baud
  // rate at the time of closing, so a port opened at another speed and switched to 1200 with
  // set_line() is touched as well.
  const bool touched = serial_->settings.baud_rate == 1200 && (mode_ == Mode::Normal || mode_ == Mode::Setup);
  serial_.reset();
  to_host_.clear();  // what the host did not read is gone with the close
  if (touched) touch(now);
}

// Hands over what is there and does not wait: an empty queue gives a count of 0, not an error.
std::expected<std::size_t, SerialFailure> Controller::read_serial(SessionId id,
                                                                  std::span<std::uint8_t> buffer) {
  if (!serial_alive(id)) return std::unexpected(SerialFailure::NoSuchPort);
  const auto count = std::min(buffer.size(), to_host_.size());
  std::copy_n(to_host_.begin(), count, buffer.begin());
  to_host_.erase(to_host_.begin(), to_host_.begin() + static_cast<std::ptrdiff_t>(count));
  return count;
}

std::size_t Controller::serial_pending(SessionId id) const { return serial_alive(id) ? to_host_.size() : 0; }

std::expected<std::size_t, SerialFailure> Controller::write_serial(SessionId id,
                                                                   std::span<const std::uint8_t> bytes,
                                                                   TimePoint now) {
  if (!serial_alive(id)) return std::unexpected(SerialFailure::NoSuchPort);
  // The answer to a handshake may trigger a fault that removes the device; this write still
  // reports all its bytes, and the next call on the session fails.
  receive(bytes, now);
  return bytes.size();
}

std::expected<void, SerialFailure> Controller::set_dtr(SessionId id, bool level, TimePoint now) {
  if (!serial_alive(id)) return std::unexpected(SerialFailure::NoSuchPort);
  serial_->settings.dtr = level;
  log_.dtr_changes.push_back({now, level});
  return {};
}

std::expected<void, SerialFailure> Controller::set_line(SessionId id,
                                                        const device::SerialSettings& settings) {
  if (!serial_alive(id)) return std::unexpected(SerialFailure::NoSuchPort);
  serial_->settings = settings;
  return {};
}

// --- USB side ---

bool Controller::on_usb() const {
  return mode_ == Mode::Normal || mode_ == Mode::Setup || mode_ == Mode::BootLoader;
}

std::uint16_t Controller::usb_vendor_id() const {
  return mode_ == Mode::BootLoader ? dfu::kBootLoaderVendorId : config_.vendor_id;
}
std::uint16_t Controller::usb_product_id() const {
  return mode_ == Mode::BootLoader ? dfu::kBootLoaderProductId : config_.product_id;
}

const std::vector<std::uint8_t>& Controller::raw_device_descriptor() const { return usb_.device; }
const std::vector<std::uint8_t>& Controller::raw_config_descriptor() const { return usb_.configuration; }

std::expected<void, UsbFailure> Controller::usb_open(SessionId id, TimePoint now) {
  if (!on_usb()) return std::unexpected(UsbFailure::NoDevice);
  ++log_.usb_opens;
  // Only opens of the boot loader count towards this phase. The session is stored after the
  // strike, so a device that vanishes here leaves no session behind.
  if (mode_ == Mode::BootLoader && strike(Phase::UsbOpen, now)) return std::unexpected(UsbFailure::NoDevice);
  usb_sessions_[id] = UsbSession{};
  return {};
}

void Controller::usb_close(SessionId id) { usb_sessions_.erase(id); }

std::expected<void, UsbFailure> Controller::usb_claim(SessionId id, std::uint8_t interface_number) {
  const auto session = usb_sessions_.find(id);
  if (session == usb_sessions_.end()) return std::unexpected(UsbFailure::NoDevice);
  if (!interfaces_.contains(interface_number)) return std::unexpected(UsbFailure::NotFound);
  // Another session's claim blocks this one, while claiming again from the same session succeeds
  // and is logged again.
  for (const auto& [other, state] : usb_sessions_) {
    if (other != id && state.claimed.contains(interface_number)) return std::unexpected(UsbFailure::Busy);
  }
  session->second.claimed.insert(interface_number);
  log_.claimed_interfaces.push_back(interface_number);
  return {};
}

std::expected<void, UsbFailure> Controller::usb_release(SessionId id, std::uint8_t interface_number) {
  const auto session = usb_sessions_.find(id);
  if (session == usb_sessions_.end()) return std::unexpected(UsbFailure::NoDevice);
  if (session->second.claimed.erase(interface_number) == 0) return std::unexpected(UsbFailure::NotFound);
  return {};
}

std::expected<void, UsbFailure> Controller::usb_set_alt(SessionId id, std::uint8_t interface_number,
                                                        std::uint8_t alternate_setting) {
  const auto session = usb_sessions_.find(id);
  if (session == usb_sessions_.end()) return std::unexpected(UsbFailure::NoDevice);
  if (!session->second.claimed.contains(interface_number)) return std::unexpected(UsbFailure::NotFound);
  // In the boot loader, interface 0 has one alternate setting for each entry of alt_names, and the
  // choice is passed to dfu_ with later requests. It lasts until the next appearance. Other
  // interfaces have setting 0 alone.
  if (mode_ == Mode::BootLoader && interface_number == 0) {
    if (alternate_setting >= config_.alt_names.size()) return std::unexpected(UsbFailure::NotFound);
    dfu_alt_ = alternate_setting;
  } else if (alternate_setting != 0) {
    return std::unexpected(UsbFailure::NotFound);
  }
  log_.alt_settings.emplace_back(interface_number, alternate_setting);
  return {};
}

// Counts the request against each rule it matches, up to the first that strikes. With occurrence 2
// and times 3, matches 2, 3 and 4 stall and the fifth passes; times 0 stalls from the given
// occurrence on without end. A rule without a value matches any.
bool Controller::stalled_by_fault(const device::UsbSetup& setup) {
  auto& faults = config_.faults.stalls;
  for (std::size_t i = 0; i < faults.size(); ++i) {
    const auto& fault = faults[i];
    if (fault.request_type != setup.request_type || fault.request != setup.request) continue;
    if (fault.value && *fault.value != setup.value) continue;
    const auto match = ++stall_matches_[i];
    if (match >= fault.occurrence && (fault.times == 0 || match < fault.occurrence + fault.times))
      return true;
  }
  return false;
}

std::size_t Controller::get_descriptor(const device::UsbSetup& setup, std::span<std::uint8_t> data,
                                       bool& stall) const {
  std::optional<std::vector<std::uint8_t>> bytes;
  const auto index = static_cast<std::uint8_t>(setup.value & 0xFF);
  // The high byte of the value is the descriptor type and the low byte its index, so 0x0302 asks
  // for string 2.
  switch (setup.value >> 8) {
    case 0x01:
      bytes = usb_.device;
      break;
    case 0x02:
      if (index == 0) bytes = usb_.configuration;
      break;
    case 0x03:
      bytes = usb_.strings.descriptor(index);
      break;
    case dfu::kFunctionalDescriptorType:
      if (mode_ == Mode::BootLoader) bytes = usb_.functional;
      break;
    default:
      break;
  }
  if (!bytes) {
    stall = true;
    return 0;
  }
  // A short buffer gets the start of the descriptor and no error, which lets a host read a
  // configuration's header first to learn its full length.
  const auto count = std::min(bytes->size(), data.size());
  std::copy_n(bytes->begin(), count, data.begin());
  return count;
}

// Names the phase a request stands for, before it is carried out. An empty DNLOAD ends the image
// and is tested first, which also makes reading data[0] valid. In DfuSe mode block 0 carries
// commands, of which erase and set address are phases; other blocks are data.
std::optional<Phase> Controller::dfu_phase(const device::UsbSetup& setup,
                                           std::span<const std::uint8_t> data) const {
  if (setup.request_type == dfu::kClassOut &&
      setup.request == static_cast<std::uint8_t>(dfu::Request::Dnload)) {
    if (data.empty()) return Phase::EndOfImage;
    if (dfu_.dfuse() && setup.value == 0) {
      if (data[0] == dfu::kCmdErase) return Phase::Erase;
      if (data[0] == dfu::kCmdSetAddress) return Phase::SetAddress;
      return std::nullopt;
    }
    return Phase::DataBlock;
  }
  if (setup.request_type == dfu::kClassIn &&
      setup.request == static_cast<std::uint8_t>(dfu::Request::GetStatus) &&
      dfu_.state() == dfu::State::ManifestSync) {
    return Phase::Manifest;
  }
  return std::nullopt;
}

std::expected<std::size_t, UsbFailure> Controller::usb_control(SessionId id, const device::UsbSetup& setup,
                                                               std::span<std::uint8_t> data, TimePoint now) {
  if (!usb_sessions_.contains(id)) return std::unexpected(UsbFailure::NoDevice);
  auto& record = log_.requests.emplace_back(ControllerLog::ControlRequest{now, setup, data.size(), false});
  // Bits 5 and 6 of the request type tell class requests, and the low five bits the recipient, 1
  // being an interface. GETSTATUS to interface 0, type 0xA1, gives 0x20 and 1, so in the boot
  // loader it goes to dfu_.
  const bool is_class = (setup.request_type & 0x60) == 0x20;
  const bool to_dfu = mode_ == Mode::BootLoader && is_class && (setup.request_type & 0x1F) == 0x01 &&
                      (setup.index & 0xFF) == 0;
  if (stalled_by_fault(setup)) {
    record.stalled = true;
    // The request never reaches handle(), so dfu_ is told of the stall separately.
    if (to_dfu) dfu_.refuse();
    return std::unexpected(UsbFailure::Pipe);
  }
  if (to_dfu) {
    // The strike comes before handle(), so a work failure or hold set for this phase is in place
    // when this very request is handled, and a device that vanishes never carries it out.
    if (const auto phase = dfu_phase(setup, data); phase && strike(*phase, now)) {
      return std::unexpected(UsbFailure::NoDevice);
    }
    const auto reply = dfu_.handle(setup, data, dfu_alt_, now);
    // This may take the device off the bus and erase the session. The reply is already in hand, so
    // this request still ends normally and the next one finds no device.
    after_dfu(now);
    if (reply.stall) {
      log_.requests.back().stalled = true;
      return std::unexpected(UsbFailure::Pipe);
    }
    return reply.length;
  }
  if (setup.request_type == 0x80 && setup.request == kGetDescriptor) {
    bool stall = false;
    const auto count = get_descriptor(setup, data, stall);
    if (stall) {
      record.stalled = true;
      return std::unexpected(UsbFailure::Pipe);
    }
    return count;
  }
  // The CDC interfaces accept their line requests (SET_LINE_CODING,
  // SET_CONTROL_LINE_STATE...); everything else is stalled.
  if (is_class && (setup.request_type & 0x80) == 0) return data.size();
  record.stalled = true;
  return std::unexpected(UsbFailure::Pipe);
}

std::expected<ResetOutcome, UsbFailure> Controller::usb_reset(SessionId id, TimePoint now) {
  if (!usb_sessions_.contains(id)) return std::unexpected(UsbFailure::NoDevice);
  ++log_.usb_resets;
  // Outside the boot loader a reset is counted but changes nothing, and sessions and claims stay
  // valid. In the boot loader leave() drops them, so the host must open the device again once it
  // is back.
  if (mode_ != Mode::BootLoader) return ResetOutcome::Same;
  // A bus reset ends the boot loader: the controller starts what the flash holds.
  note(now, "USB reset");
  leave(now);
  pending_ = Pending{now + config_.restart_time, PowerUp::FromFlash};
  return ResetOutcome::Reenumerated;
}

}  // namespace kelo::sim
