#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <vector>

#include "device/clock.h"
#include "device/serial_port.h"

namespace kelo::device {

// One frame of the setup image: 0xFF 0x0F, a reserved word, a tag, a 32-bit
// length and the payload (all little-endian). A status report is a frame
// whose payload is exactly one status byte.
struct StatusFrame {
  std::uint16_t tag = 0;
  std::vector<std::uint8_t> payload;
};

// Why no frame came out of one call.
enum class FrameMiss : std::uint8_t {
  TimedOut,    // the hunt window, or the frame's deadline, passed without a whole frame
  Broken,      // a frame started but its bytes stopped coming
  PortFailed,  // the port itself failed (broken), not merely quiet
  PortGone,    // the port's device has left (a pulled cable)
};

// A status report is one byte; no frame of the setup image comes near this.
// A larger length field is taken for line noise: the frame is dropped
// without reading its payload and the hunt goes on.
inline constexpr std::uint32_t kMaxFramePayload = 256;

// Hunts for the next frame within `hunt_window` (checked before each
// candidate sync byte) and reads it whole, unless `deadline` passes first:
// a frame whose bytes trickle in never holds the caller past it.
std::expected<StatusFrame, FrameMiss> read_status_frame(SerialPort& port, Clock& clock,
                                                        std::chrono::milliseconds hunt_window,
                                                        Clock::time_point deadline);

}  // namespace kelo::device
