#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "device/serial_port.h"
#include "device/usb_identity.h"

namespace kelo::cli {

// What kelo-reset --diagnose saw, section by section. A section that could
// not be read keeps its cause instead; the others are still there.

// One port of the serial listing, and the controller identity it carries
// (as the discovery decides), if any.
struct DiagnosedPort {
  device::SerialPortInfo port;
  std::optional<device::UsbIdentity> controller;
};

// The driver the system has bound to one USB device (Windows).
struct BoundDriver {
  enum class State : std::uint8_t {
    Bound,      // `service` is bound to the device's node
    NoneBound,  // the node has no driver
    Unknown,    // no node, or none that is the device's alone
  };
  State state = State::Unknown;
  std::string service;
  friend bool operator==(const BoundDriver&, const BoundDriver&) = default;
};

// A USB device with a controller's identity: its descriptor and place,
// never opened.
struct DiagnosedUsbDevice {
  std::optional<std::string> usb_path;
  device::UsbIdentity identity;
  std::optional<BoundDriver> driver;  // only where the system binds a driver to each node
};

struct DiagnosedUsbDevices {
  std::vector<DiagnosedUsbDevice> controllers;
  int unreadable = 0;  // devices of the listing whose descriptor could not be read
};

// The driver check's answer, as a reset's first step gets it.
struct DriverCheckAnswer {
  std::expected<bool, std::string> installed;
  std::optional<std::string> hint;  // what to run, when the driver is missing
};

struct Diagnosis {
  std::string operating_system;
  std::expected<std::vector<DiagnosedPort>, std::string> serial_ports;
  std::expected<DiagnosedUsbDevices, std::string> usb_devices;
  bool reads_bound_drivers = false;
  std::optional<std::string> bound_drivers_error;  // the bound drivers could not be read
  DriverCheckAnswer driver_check;
  bool page_runs_in_web_view2 = false;
  // The WebView2 Runtime's version, nothing when it is not installed; only
  // where the page runs in it.
  std::expected<std::optional<std::string>, std::string> web_view2_runtime;
  std::optional<std::filesystem::path> log_folder;
};

}  // namespace kelo::cli
