#pragma once

#include <libserialport.h>

#include "device/serial_port.h"

namespace kelo::device {

// One listing entry as libserialport describes the port (its getters only read it).
SerialPortInfo describe_port(sp_port* port);

}  // namespace kelo::device
