#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelo::host {

// The driver (service) that the system has bound to one USB device node
// with a controller's identity.
struct UsbDriverBinding {
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  // The node's place, in the form of UsbDevice::port_path(); nothing when
  // the system does not tell it apart from every other node.
  std::optional<std::string> usb_path;
  std::string instance_id;             // "USB\VID_2341&PID_0364\3F002A001851333132383739"
  std::optional<std::string> service;  // "WinUSB", "usbccgp"; nothing: no driver is bound
};

// What the operating system tells about the computer beyond the device
// link, for kelo-reset --diagnose: read only, nothing is changed or opened
// for writing. Errors are causes in words.
class SystemFacts {
 public:
  virtual ~SystemFacts() = default;

  // The operating system in a few words ("Linux 6.1.0-18-amd64 x86_64").
  virtual std::string operating_system() = 0;

  // Whether the system binds a driver to each USB device node in a way
  // bound_drivers() reads (Windows). On Linux the kernel's drivers are not
  // the question: access to the nodes is, which the driver check answers.
  virtual bool reads_bound_drivers() const = 0;
  virtual std::expected<std::vector<UsbDriverBinding>, std::string> bound_drivers() = 0;

  // Whether the window's page runs in the Microsoft Edge WebView2 Runtime
  // (Windows); elsewhere it runs in WebKitGTK, which the package's
  // dependencies bring.
  virtual bool page_runs_in_web_view2() const = 0;
  // The installed runtime's version ("120.0.2210.91"); nothing when none is.
  virtual std::expected<std::optional<std::string>, std::string> web_view2_runtime_version() = 0;

  // host::run_log_folder(): where the program's run logs go.
  virtual std::optional<std::filesystem::path> run_log_folder() = 0;
};

// The facts of the platform the program runs on.
std::unique_ptr<SystemFacts> make_platform_system_facts();

}  // namespace kelo::host
