/*
 * Turns addresses, bytes, durations and failure codes into short text for log lines. The number
 * helpers format into a local buffer and return a std::string copy of it, while the describe()
 * overloads return views of string literals, which stay valid for the whole run.
 */
#include "device/diagnostic_text.h"

#include <array>
#include <cstdio>

namespace kelo::device {

// Eight digits are a minimum: 0x8060000 gives "0x08060000", while a full 64-bit value takes 16
// digits, 19 characters with prefix and terminator, and still fits the buffer.
std::string hex_address(std::uint64_t address) {
  std::array<char, 24> text{};
  std::snprintf(text.data(), text.size(), "0x%08llX", static_cast<unsigned long long>(address));
  return text.data();
}

std::string hex_byte(std::uint8_t value) {
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "0x%02X", static_cast<unsigned>(value));
  return text.data();
}

// Rounds to one decimal: 3240 ms gives "3.2 s", and 40 ms gives "0.0 s".
std::string seconds_text(std::chrono::milliseconds duration) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.1f s", static_cast<double>(duration.count()) / 1000.0);
  return text.data();
}

std::string_view describe(SerialFailure failure) {
  switch (failure) {
    case SerialFailure::NoSuchPort:
      return "port absent";
    case SerialFailure::Busy:
      return "port busy";
    case SerialFailure::Config:
      return "settings refused";
    case SerialFailure::Io:
      return "input/output error";
  }
  return "unknown failure";
}

std::string_view describe(UsbFailure failure) {
  switch (failure) {
    case UsbFailure::NoDevice:
      return "the device left the bus";
    case UsbFailure::NotFound:
      return "entity not found";
    case UsbFailure::Pipe:
      return "request stalled";
    case UsbFailure::Timeout:
      return "timed out";
    case UsbFailure::Access:
      return "access denied";
    case UsbFailure::Busy:
      return "device busy";
    case UsbFailure::Io:
      return "input/output error";
    case UsbFailure::Other:
      return "other error";
  }
  return "unknown error";
}

}  // namespace kelo::device
