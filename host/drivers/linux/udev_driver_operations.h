#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/drivers/driver_operations.h"
#include "host/drivers/process_end.h"

namespace kelo::host {

// On Linux the controller needs no driver, only permission: the udev rules
// file gives the user at the seat access (TAG+="uaccess") to the
// controller's USB device and serial port in every mode.
inline constexpr std::string_view kUdevRulesFileName = "60-kelo-vostrel.rules";

// Runs a program with arguments and waits for it; the error says why it
// could not start.
using ProgramRunner =
    std::function<std::expected<ProcessEnd, std::string>(const std::vector<std::string>& argv)>;

// Where the rules live and how the system is reached.
struct UdevDriverSetup {
  // The rules' text that the installation writes: compiled into the
  // program, so that nothing a user can change reaches the root step.
  std::string_view rules_text;
  // The folders udev reads rules from; the file in any of them counts.
  std::vector<std::filesystem::path> rules_folders;
  // Where the installation puts the file (as kUdevRulesFileName).
  std::filesystem::path install_folder;
  // pkexec by its absolute path: never looked up on PATH.
  std::filesystem::path pkexec;
  // The controller's USB vendor ids: only their devices are replayed.
  std::vector<std::uint16_t> vendor_ids;
  // Root opens every device: nothing to install.
  bool running_as_root = false;
  ProgramRunner run;
  // Standard output: the installation's success line.
  std::ostream* out = nullptr;
};

// The setup of the running program: the compiled-in rules, every folder
// udev reads, /etc/udev/rules.d as destination, /usr/bin/pkexec,
// std::cout. POSIX only.
UdevDriverSetup system_udev_driver_setup();

class UdevDriverOperations final : public DriverOperations {
 public:
  explicit UdevDriverOperations(UdevDriverSetup setup) : setup_(std::move(setup)) {}

  // True when the rules file is in one of udev's rules folders, or when the
  // program runs as root.
  std::expected<bool, std::string> check_drivers() override;
  // Writes the rules' text into place as root through pkexec (one
  // authentication): a temporary file in the destination folder, renamed
  // over the rules file. Then reloads udev's rules and replays the
  // controller's USB devices and serial ports, so that a controller already
  // plugged in gets the permission.
  std::expected<void, std::string> run_driver_installer() override;

 private:
  UdevDriverSetup setup_;
};

}  // namespace kelo::host
