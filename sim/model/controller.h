#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "sim/model/controller_config.h"
#include "sim/model/controller_log.h"
#include "device/clock.h"
#include "device/serial_port.h"
#include "device/usb_backend.h"
#include "sim/model/dfu_device.h"
#include "sim/model/firmware_image.h"
#include "sim/model/flash_memory.h"
#include "sim/model/port_namer.h"
#include "sim/model/raw_descriptors.h"

namespace kelo::sim {

class Emulator;

// What the controller presents at a moment.
enum class Mode : std::uint8_t {
  Normal,      // its firmware runs (program image or firmware the emulator does not know)
  Setup,       // the setup image runs: normal-mode port plus the status link
  BootLoader,  // boot loader: serial port and DFU interface, 0x2341 / 0x0364
  Restarting,  // off the bus between two modes
  Unplugged,   // off the bus until plugged in again
};

const char* mode_name(Mode mode) noexcept;

// A USB reset either leaves the device as it was or makes it restart
// (re-enumerate) into something else.
enum class ResetOutcome : std::uint8_t { Same, Reenumerated };

// One emulated KELO controller. Every public function takes the emulator's
// lock and first brings the controller up to the clock's now(); the
// functions the emulator calls (private, for the faces) expect the lock held.
class Controller {
 public:
  Controller(std::mutex& mutex, device::Clock& clock, PortNamer& port_namer, ControllerConfig config);

  Mode mode();
  // The port name the controller is listed under now (empty when off the bus).
  std::string port_name();
  const ControllerConfig& config() const { return config_; }

  // The user at the reset button.
  void press_reset();         // one press: restarts into what the flash holds
  void double_press_reset();  // two presses: the boot loader, from any state
  // The cable.
  void unplug();
  void replug();  // powers up as at the start (config().power_up)
  // Its next appearance on the bus, in whatever mode, is under new port
  // names (both modes' names are new from then on), as when the OS gives a
  // device that came back another name.
  void rename_at_next_appearance();

  // Faults that can be switched while it runs (see Faults).
  void hold_port(bool held);
  void refuse_line_settings(bool refused);
  void add_vanish(VanishFault fault);
  void add_stall(StallFault fault);
  void add_phase_fault(PhaseFault fault);
  // Ends a HoldWork fault: the boot loader's work finishes in its own time.
  void release_work();
  // How often a phase has come so far (a fault "at the next one" is this + 1).
  unsigned occurrences(Phase phase);

  // The whole flash from its base, and a part of it.
  std::vector<std::uint8_t> flash();
  std::vector<std::uint8_t> read_flash(std::uint32_t address, std::size_t length);
  // What the flash holds at the application address.
  ImageKind installed_image();

  ControllerLog log();
  DfuRecord dfu_record();
  dfu::State dfu_state();
  dfu::Status dfu_status();

 private:
  friend class Emulator;
  using SessionId = std::uint64_t;

  struct Pending {
    TimePoint at;
    PowerUp into;
  };
  struct SetupRun {
    bool answered = false;
    bool last_was_ff = false;
    TimePoint next_handshake;
    std::size_t next_step = 0;
    TimePoint next_step_at;
    bool silent = false;  // a Silence fault struck: nothing more is sent
  };
  struct SerialSession {
    SessionId id;
    device::SerialSettings settings;
  };
  struct UsbSession {
    std::set<std::uint8_t> claimed;
  };

  // --- called by the emulator, lock held ---
  void update(TimePoint now);
  std::optional<TimePoint> next_deadline() const;
  std::uint64_t topology_version() const { return topology_version_; }
  std::uint64_t generation() const { return generation_; }

  std::optional<device::SerialPortInfo> serial_port() const;
  std::expected<void, device::SerialFailure> open_serial(SessionId id, const device::SerialSettings& settings,
                                                         TimePoint now);
  void close_serial(SessionId id, TimePoint now);
  std::expected<std::size_t, device::SerialFailure> read_serial(SessionId id, std::span<std::uint8_t> buffer);
  std::expected<std::size_t, device::SerialFailure> write_serial(SessionId id,
                                                                 std::span<const std::uint8_t> bytes,
                                                                 TimePoint now);
  std::expected<void, device::SerialFailure> set_dtr(SessionId id, bool level, TimePoint now);
  std::expected<void, device::SerialFailure> set_line(SessionId id, const device::SerialSettings& settings);
  std::size_t serial_pending(SessionId id) const;
  bool serial_alive(SessionId id) const;

  bool on_usb() const;
  std::uint16_t usb_vendor_id() const;
  std::uint16_t usb_product_id() const;
  const std::vector<std::uint8_t>& raw_device_descriptor() const;
  const std::vector<std::uint8_t>& raw_config_descriptor() const;
  const UsbStrings& raw_strings() const { return usb_.strings; }
  std::expected<void, device::UsbFailure> usb_open(SessionId id, TimePoint now);
  void usb_close(SessionId id);
  std::expected<void, device::UsbFailure> usb_claim(SessionId id, std::uint8_t interface_number);
  std::expected<void, device::UsbFailure> usb_release(SessionId id, std::uint8_t interface_number);
  std::expected<void, device::UsbFailure> usb_set_alt(SessionId id, std::uint8_t interface_number,
                                                      std::uint8_t alternate_setting);
  std::expected<std::size_t, device::UsbFailure> usb_control(SessionId id, const device::UsbSetup& setup,
                                                             std::span<std::uint8_t> data, TimePoint now);
  std::expected<ResetOutcome, device::UsbFailure> usb_reset(SessionId id, TimePoint now);

  // --- internal ---
  void appear(PowerUp into, TimePoint now);
  void leave(TimePoint now);
  void vanish(std::optional<std::chrono::milliseconds> back_after, TimePoint now);
  bool strike(Phase phase, TimePoint now);  // true when the controller vanished
  void apply(const PhaseFault& fault, TimePoint now);
  void touch(TimePoint now);
  void after_dfu(TimePoint now);
  std::optional<TimePoint> setup_deadline() const;
  const SetupScenario& setup_scenario() const;
  void run_setup(TimePoint now);
  void receive(std::span<const std::uint8_t> bytes, TimePoint now);
  bool stalled_by_fault(const device::UsbSetup& setup);
  std::size_t get_descriptor(const device::UsbSetup& setup, std::span<std::uint8_t> data, bool& stall) const;
  std::optional<Phase> dfu_phase(const device::UsbSetup& setup, std::span<const std::uint8_t> data) const;
  void note(TimePoint now, std::string what);
  ImageKind image_at_application_address() const;

  std::mutex& mutex_;
  device::Clock& clock_;
  PortNamer& port_namer_;
  ControllerConfig config_;
  FlashMemory flash_;
  DfuDevice dfu_;
  ControllerLog log_;

  Mode mode_ = Mode::Restarting;
  std::optional<Pending> pending_;
  bool rename_pending_ = false;
  std::uint64_t generation_ = 0;
  std::uint64_t topology_version_ = 0;

  std::optional<SerialSession> serial_;
  std::deque<std::uint8_t> to_host_;
  std::optional<SetupRun> setup_;
  unsigned setup_runs_ = 0;

  UsbDescriptors usb_;
  std::set<std::uint8_t> interfaces_;  // interface numbers of the configuration
  std::map<SessionId, UsbSession> usb_sessions_;
  std::uint8_t dfu_alt_ = 0;

  std::map<Phase, unsigned> phase_counts_;
  std::vector<unsigned> stall_matches_;
};

}  // namespace kelo::sim
