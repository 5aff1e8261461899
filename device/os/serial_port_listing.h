#pragma once

#include <expected>
#include <vector>

#include "device/serial_port.h"

namespace kelo::device {

// The system's serial ports that may be controller ports, in the system's
// own order, each described by libserialport. Every USB serial port is
// among them; ports of other kinds may be left out.
std::expected<std::vector<SerialPortInfo>, SerialFailure> list_serial_ports();

}  // namespace kelo::device
