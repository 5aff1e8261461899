#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "device/serial_port.h"
#include "device/usb_backend.h"

namespace kelo::device {

// Small pieces of the wording of the run log and of kelo-reset's lines.
std::string hex_address(std::uint64_t address);                // "0x08060000"
std::string hex_byte(std::uint8_t value);                      // "0x2A"
std::string seconds_text(std::chrono::milliseconds duration);  // "3.2 s"
std::string_view describe(SerialFailure failure);              // "port busy"
std::string_view describe(UsbFailure failure);                 // "request stalled"

}  // namespace kelo::device
