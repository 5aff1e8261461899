#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/model/dfu_device.h"
#include "sim/model/flash_memory.h"
#include "sim/model/setup_scenario.h"
#include "sim/model/raw_descriptors.h"

namespace kelo::sim {

// Moments of the controller's life at which a fault can strike. Each one is
// counted over the controller's whole life (the second data block ever
// received is occurrence 2).
enum class Phase : std::uint8_t {
  Touch,              // the port of a 1200-baud touch is closed
  UsbOpen,            // the host opens the boot loader's USB device
  Erase,              // a DfuSe Erase command arrives
  SetAddress,         // a DfuSe Set Address Pointer command arrives
  DataBlock,          // a data block arrives
  EndOfImage,         // the zero-length DNLOAD arrives
  Manifest,           // the GETSTATUS that starts the manifestation arrives
  Handshake,          // the setup image is about to send its handshake
  HandshakeAnswered,  // the setup image has read the host's answer
  StatusStep,         // the setup image is about to send a step of its scenario
};

// The controller leaves the bus and the port list at the given occurrence of
// a phase: the request that hits it fails (no device), open ports turn dead.
// With `back_after` it is plugged in again that long after and starts from
// its flash; without, it stays away until replug().
struct VanishFault {
  Phase phase;
  unsigned occurrence = 1;
  std::optional<std::chrono::milliseconds> back_after;
};

// The device stalls a control request (matched by bmRequestType, bRequest
// and, when given, wValue) from its `occurrence`-th match on, `times` times
// (0: for ever). A stalled DFU class request also puts the DFU interface
// into dfuERROR, as a refused request does.
struct StallFault {
  std::uint8_t request_type;
  std::uint8_t request;
  std::optional<std::uint16_t> value;
  unsigned occurrence = 1;
  unsigned times = 1;
};

// What a fault does when its phase comes, besides taking the controller off
// the bus (VanishFault).
enum class FaultAction : std::uint8_t {
  DfuError,        // the work the DNLOAD asked for (erase, address, block) fails with `status`
  StallGetStatus,  // the next `times` GETSTATUS requests are stalled (0: for ever)
  Silence,         // the setup image sends nothing more in this run
  Rename,          // the next appearance on the bus is under new port names
  HoldWork,        // the flash work stays unfinished (dfuDNBUSY) until release_work()
};

struct PhaseFault {
  Phase phase;
  unsigned occurrence = 1;
  FaultAction action = FaultAction::DfuError;
  dfu::Status status = dfu::Status::ErrWrite;
  unsigned times = 1;
};

struct Faults {
  bool ignores_touch = false;  // the 1200-baud touch does nothing
  bool firmware_ignores_touch =
      false;  // only the setup image (ours) answers the touch, not the firmware found
  bool boot_mode_never_appears = false;  // after a touch it leaves and never comes back
  bool program_never_starts = false;  // the program image hangs at power-up: the controller stays off the bus
  // The program image fails at power-up and the boot loader runs instead.
  bool program_falls_back_to_boot_loader = false;
  bool port_held = false;              // another program holds the serial port: opens are refused (Busy)
  bool refuses_line_settings = false;  // opening the port fails while applying the settings (Config)
  std::vector<VanishFault> vanish;
  std::vector<StallFault> stalls;
  std::vector<PhaseFault> at_phase;
  // The boot loader's raw descriptors, replaced byte for byte (malformed ones included).
  std::optional<std::vector<std::uint8_t>> boot_device_descriptor;
  std::optional<std::vector<std::uint8_t>> boot_config_descriptor;
  // The DFU functional descriptor, replaced byte for byte (a short one, a wrong type...).
  std::optional<std::vector<std::uint8_t>> functional_descriptor;
  // Language ids of string descriptor 0 (empty: the list is empty).
  std::optional<std::vector<std::uint16_t>> boot_languages;
};

// What runs when the controller powers up or restarts.
enum class PowerUp : std::uint8_t {
  FromFlash,   // the image at the application address: setup, program, unknown (normal mode), blank (boot
               // loader)
  BootLoader,  // the boot loader, as after a double press
};

struct ControllerConfig {
  // Normal mode (program image, unknown firmware, setup image).
  std::uint16_t vendor_id = 0x2341;
  std::uint16_t product_id = 0x0064;  // 0x0064 Lumo, 0x0164 Vanta, 0x0264 Ostrix
  std::optional<std::string> serial_number = "KV-000001";
  std::string port_name;  // empty: the emulator names it
  // Boot mode: identity 0x2341 / 0x0364.
  std::optional<std::string> boot_serial_number = "3F002A001851333132383739";
  std::string boot_port_name;  // empty: the emulator names it

  PowerUp power_up = PowerUp::FromFlash;
  FlashLayout layout = FlashLayout::mixed_sectors();
  std::uint32_t application_address = dfu::kImageAddress;
  // Contents of the flash at the application address when the controller is
  // created; empty leaves it erased. The default is a small firmware the
  // emulator does not recognise: the controller starts in normal mode.
  std::optional<std::vector<std::uint8_t>> installed_firmware;

  // From the touch's close to the boot loader's port.
  std::chrono::milliseconds touch_reboot_time{1000};
  // From a reset, a detach or a press of the button to the restarted firmware's port.
  std::chrono::milliseconds restart_time{500};

  DfuSettings dfu;
  // Alternate settings of DFU interface 0 (their iInterface strings); empty:
  // the flash layout, then the option bytes.
  std::vector<std::string> alt_names;
  FunctionalPlacement functional_placement = FunctionalPlacement::AfterLastAltSetting;
  bool boot_serial_interfaces = true;

  SetupScenario setup = SetupScenario::standard();
  // What every later run of the setup image says (the user's second try);
  // the same as `setup` when absent.
  std::optional<SetupScenario> later_setup;
  Faults faults;
};

}  // namespace kelo::sim
