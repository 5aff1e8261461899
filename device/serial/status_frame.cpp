#include "device/serial/status_frame.h"

#include <algorithm>
#include <array>

#include "device/serial/serial_reads.h"

namespace kelo::device {

namespace {

constexpr std::uint8_t kSync1 = 0xFF;
constexpr std::uint8_t kSync2 = 0x0F;

// Header after the two sync bytes: reserved word, tag, length.
constexpr std::size_t kHeaderSize = 2 + 2 + 4;

std::uint16_t little_endian16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more would be
// shifted into the sign bit.
std::uint32_t little_endian32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// A time-out becomes Broken because it gets here only from the header and payload reads; port_lost
// keeps quiet hunts out.
FrameMiss frame_miss(ReadMiss miss) {
  switch (miss) {
    case ReadMiss::PortFailed:
      return FrameMiss::PortFailed;
    case ReadMiss::PortGone:
      return FrameMiss::PortGone;
    case ReadMiss::TimedOut:
      break;
  }
  return FrameMiss::Broken;
}

// The port itself failed: hunting on would fail again at once.
bool port_lost(const std::expected<std::uint8_t, ReadMiss>& byte) {
  return !byte && byte.error() != ReadMiss::TimedOut;
}

}  // namespace

std::expected<StatusFrame, FrameMiss> read_status_frame(SerialPort& port, Clock& clock,
                                                        std::chrono::milliseconds hunt_window,
                                                        Clock::time_point deadline) {
  const auto hunt_end = std::min(clock.now() + hunt_window, deadline);
  // A read that stopped once the deadline had passed ran out of time.
  const auto miss = [&](ReadMiss read) {
    return clock.now() > deadline && read == ReadMiss::TimedOut ? FrameMiss::TimedOut : frame_miss(read);
  };
  while (true) {
    if (clock.now() > hunt_end) return std::unexpected(FrameMiss::TimedOut);

    auto first = read_byte(port);
    // A failed port fails every read at once; hunting on would spin.
    if (port_lost(first)) return std::unexpected(frame_miss(first.error()));
    if (!first || *first != kSync1) continue;

    auto second = read_byte(port);
    if (port_lost(second)) return std::unexpected(frame_miss(second.error()));
    if (!second || *second != kSync2) continue;  // a wrong second byte is consumed

    std::array<std::uint8_t, kHeaderSize> header{};
    if (auto read = read_exact(port, header, clock, deadline); !read)
      return std::unexpected(miss(read.error()));
    const auto length = little_endian32(&header[4]);
    if (length > kMaxFramePayload) continue;

    StatusFrame frame;
    frame.tag = little_endian16(&header[2]);
    frame.payload.resize(length);
    if (auto read = read_exact(port, frame.payload, clock, deadline); !read) {
      return std::unexpected(miss(read.error()));
    }
    return frame;
  }
}

}  // namespace kelo::device
