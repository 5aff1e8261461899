#pragma once

#include <libserialport.h>

#include "device/serial_port.h"

namespace kelo::device {

// One listing entry as libserialport describes the port.
SerialPortInfo describe_port(const sp_port* port);

}  // namespace kelo::device
