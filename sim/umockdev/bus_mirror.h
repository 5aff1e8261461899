#pragma once

#include <umockdev.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/umockdev/emulated_tty.h"
#include "sim/umockdev/emulated_usb_device.h"
#include "sim/model/emulator.h"
#include "sim/umockdev/waker.h"

namespace kelo::sim::umockdev {

// Keeps the testbed's /sys and /dev in step with the emulator's bus: each
// controller on the bus is a USB device on its own hub port, with its
// interfaces and, when it has one, its tty. When the emulator says a
// controller left or came back as something else, the mirror removes tty,
// interfaces and device in that order and adds the new ones, with uevents,
// as the kernel does on a re-enumeration.
class BusMirror {
 public:
  using Log = std::function<void(const std::string&)>;
  BusMirror(UMockdevTestbed* testbed, Emulator& emulator, Waker& waker, Log log);
  BusMirror(const BusMirror&) = delete;
  BusMirror& operator=(const BusMirror&) = delete;
  ~BusMirror();

  // The host controller and its root hub.
  std::expected<void, std::string> start();
  // Follows the emulator's bus; does nothing when its topology is unchanged.
  void follow();
  std::vector<EmulatedTty*> ttys();

 private:
  struct Presence {
    std::optional<UsbDeviceId> usb;
    std::string port;  // the emulator's port name; empty when the controller has none
    friend bool operator==(const Presence&, const Presence&) = default;
  };
  struct Shown {
    Presence presence;
    int hub_port = 0;
    int devnum = 0;
    std::vector<int> interfaces;
    std::optional<int> serial_interface;
    std::string tty_name;  // "ttyACM0"
    std::unique_ptr<EmulatedUsbDevice> usb;
    std::unique_ptr<EmulatedTty> tty;
  };

  Presence presence_of(std::size_t controller);
  std::vector<std::uint8_t> raw_descriptors(UsbDeviceId device);
  std::optional<device::SerialPortInfo> listed_port(const std::string& name);
  void show(std::size_t controller, const Presence& presence);
  void hide(Shown& shown);
  void uevent(const std::string& syspath, const char* action);
  int next_devnum();

  UMockdevTestbed* testbed_;
  Emulator& emulator_;
  Waker& waker_;
  Log log_;
  std::optional<std::uint64_t> followed_version_;
  std::map<std::size_t, Shown> shown_;
  // The last USB device that went away from each hub port: unplugged, but
  // with its node's socket still open (see hide()).
  std::map<int, std::unique_ptr<EmulatedUsbDevice>> unplugged_usb_;
  int last_devnum_ = 1;  // the root hub
};

}  // namespace kelo::sim::umockdev
