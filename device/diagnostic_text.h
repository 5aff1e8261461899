#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "device/serial_port.h"

namespace kelo::device {

// Small pieces of the run log's wording.
std::string hex_address(std::uint64_t address);                // "0x08060000"
std::string hex_byte(std::uint8_t value);                      // "0x2A"
std::string seconds_text(std::chrono::milliseconds duration);  // "3.2 s"
std::string_view describe(SerialFailure failure);              // "port busy"

}  // namespace kelo::device
