#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "sim/model/controller.h"
#include "sim/model/port_namer.h"
#include "device/clock.h"
#include "device/serial_port.h"
#include "device/usb_backend.h"

namespace kelo::sim {

// A USB device as one enumeration of a controller: when the controller
// leaves the bus and comes back, it is another device.
struct UsbDeviceId {
  std::size_t controller = 0;
  std::uint64_t generation = 0;
  friend bool operator==(const UsbDeviceId&, const UsbDeviceId&) = default;
};

// The bench of emulated controllers (and other serial ports) as a host sees
// it: listings, opening, reading and writing ports, USB devices and their
// control transfers. Everything runs on the given clock and is evaluated
// lazily: each call first brings the model up to the clock's now().
//
// Thread safety: every public function of the emulator and of its
// controllers takes one mutex, so a face may call from any thread (umockdev's
// worker and an event loop, say). A serial read never blocks here: the faces
// decide how to wait, using next_deadline().
class Emulator {
 public:
  using SessionId = std::uint64_t;

  explicit Emulator(device::Clock& clock);
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // Controllers and other ports are listed in the order they were added.
  // Empty port names are filled in: /dev/ttyACM0, /dev/ttyACM1, ...
  Controller& add_controller(ControllerConfig config = {});
  void add_other_port(device::SerialPortInfo port);
  Controller& controller(std::size_t index);
  std::size_t controller_count() const;
  device::Clock& clock() { return clock_; }

  // Time: the next moment something happens by itself (a port appears, a
  // byte is sent, busy work ends); nothing when the bench is quiet.
  void update();
  std::optional<TimePoint> next_deadline();
  // Changes whenever a port or a USB device appears or goes.
  std::uint64_t topology_version();

  // --- serial ports ---
  std::vector<device::SerialPortInfo> serial_ports();
  std::expected<SessionId, device::SerialFailure> open_serial(const std::string& name,
                                                              const device::SerialSettings& settings);
  void close_serial(SessionId session);
  // What has arrived (never waits); NoSuchPort once the controller has left
  // the bus (the port is dead, as a pulled cable leaves it).
  std::expected<std::size_t, device::SerialFailure> read_serial(SessionId session,
                                                                std::span<std::uint8_t> buffer);
  std::expected<std::size_t, device::SerialFailure> write_serial(SessionId session,
                                                                 std::span<const std::uint8_t> bytes);
  std::expected<void, device::SerialFailure> set_dtr(SessionId session, bool level);
  // New line settings on an open port (baud rate changes seen by the OS face).
  std::expected<void, device::SerialFailure> set_line(SessionId session,
                                                      const device::SerialSettings& settings);
  // Bytes waiting to be read; NoSuchPort once the controller has left the bus.
  std::expected<std::size_t, device::SerialFailure> serial_pending(SessionId session);

  // Where controller `index` is plugged in: bus 1, hub port index + 1, in
  // every mode (the umockdev face puts it there too).
  static std::string usb_port_path(std::size_t index);

  // --- USB ---
  std::vector<UsbDeviceId> usb_devices();
  std::expected<std::vector<std::uint8_t>, device::UsbFailure> usb_device_descriptor(UsbDeviceId device);
  // The whole configuration (wTotalLength bytes) of configuration `index`.
  std::expected<std::vector<std::uint8_t>, device::UsbFailure> usb_config_descriptor(UsbDeviceId device,
                                                                                     std::uint8_t index);
  // The texts behind the string indexes of those descriptors, for a face
  // that hands them to the OS before any host asks (a USB gadget); reading
  // them is no request and leaves no trace in the controller's log.
  std::expected<UsbStrings, device::UsbFailure> usb_strings(UsbDeviceId device);
  std::expected<SessionId, device::UsbFailure> usb_open(UsbDeviceId device);
  void usb_close(SessionId session);
  std::expected<void, device::UsbFailure> usb_claim(SessionId session, std::uint8_t interface_number);
  std::expected<void, device::UsbFailure> usb_release(SessionId session, std::uint8_t interface_number);
  std::expected<void, device::UsbFailure> usb_set_alt(SessionId session, std::uint8_t interface_number,
                                                      std::uint8_t alternate_setting);
  std::expected<std::size_t, device::UsbFailure> usb_control(SessionId session, const device::UsbSetup& setup,
                                                             std::span<std::uint8_t> data);
  std::expected<ResetOutcome, device::UsbFailure> usb_reset(SessionId session);

 private:
  struct OtherPort {
    device::SerialPortInfo info;
    std::optional<SessionId> session;
  };
  // One entry of the listing: a controller or another port.
  using Entry = std::variant<std::size_t, OtherPort>;
  struct UsbSessionRef {
    std::size_t controller;
    std::uint64_t generation;
  };

  TimePoint update_locked();
  Controller* usb_device_locked(UsbDeviceId device);
  Controller* usb_session_locked(SessionId session);

  mutable std::mutex mutex_;
  device::Clock& clock_;
  PortNamer port_namer_;  // before the controllers that hold it
  std::vector<std::unique_ptr<Controller>> controllers_;
  std::vector<Entry> listing_;
  std::map<SessionId, std::size_t> serial_sessions_;  // session -> listing entry
  std::map<SessionId, UsbSessionRef> usb_sessions_;
  SessionId next_session_ = 1;
};

}  // namespace kelo::sim
