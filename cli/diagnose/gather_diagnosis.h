#pragma once

#include "cli/diagnose/diagnosis.h"
#include "device/serial_port.h"
#include "device/usb_backend.h"
#include "host/drivers/driver_operations.h"
#include "host/platform/system_facts.h"

namespace kelo::cli {

// Where the diagnosis looks, all of it replaceable in tests.
struct DiagnosisSources {
  device::SerialBackend& serial;
  device::UsbBackend& usb;
  host::DriverOperations& drivers;
  host::SystemFacts& system;
};

// Reads every section. It lists serial ports and USB devices and reads
// the devices' descriptors and places, which the listings give without
// opening anything: no port and no device is opened, nothing is changed.
Diagnosis gather_diagnosis(DiagnosisSources& sources);

}  // namespace kelo::cli
