#pragma once

#include <filesystem>

#include "device/clock.h"
#include "device/flash_activity.h"
#include "device/run_journal.h"
#include "device/serial_port.h"
#include "device/usb_backend.h"

namespace kelo::device {

// What every device operation works with: the platform (or the emulator)
// behind small interfaces, and the folder the firmware images live in.
struct DeviceServices {
  SerialBackend& serial;
  UsbBackend& usb;
  Clock& clock;
  // The folder of the running executable; empty when it could not be found.
  std::filesystem::path resource_dir;
  // Where the operations tell what they saw and why they failed.
  RunJournal& journal = RunJournal::none();
  // Marked while an image is erased or written.
  FlashActivity& flashing = FlashActivity::unwatched();
};

}  // namespace kelo::device
