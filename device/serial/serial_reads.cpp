/*
 * Gathers an exact number of bytes from a port whose reads may return fewer, and sorts failures
 * into ReadMiss. The public reads all end in fill_bytes(), with a null clock meaning no deadline.
 * After a failure, bytes already read stay in the caller's buffer, but their number is not
 * reported.
 */
#include "device/serial/serial_reads.h"

#include <algorithm>

namespace kelo::device {

namespace {

// Fills `bytes`; with a clock, not after `deadline`.
std::expected<void, ReadMiss> fill_bytes(SerialPort& port, std::span<std::uint8_t> bytes, Clock* clock,
                                         Clock::time_point deadline) {
  // If 3 of 4 bytes arrive, the next round asks for the last one. An empty span succeeds without a
  // read.
  while (!bytes.empty()) {
    // Checked only between reads, so one begun just before the deadline may end after it.
    if (clock != nullptr && clock->now() > deadline) return std::unexpected(ReadMiss::TimedOut);
    auto count = port.read(bytes);
    if (!count) {
      return std::unexpected(count.error() == SerialFailure::NoSuchPort ? ReadMiss::PortGone
                                                                        : ReadMiss::PortFailed);
    }
    if (*count == 0) return std::unexpected(ReadMiss::TimedOut);
    bytes = bytes.subspan(std::min(*count, bytes.size()));
  }
  return {};
}

}  // namespace

std::expected<std::uint8_t, ReadMiss> read_byte(SerialPort& port) {
  std::uint8_t byte = 0;
  if (auto read = read_exact(port, std::span(&byte, 1)); !read) return std::unexpected(read.error());
  return byte;
}

std::expected<void, ReadMiss> read_exact(SerialPort& port, std::span<std::uint8_t> bytes) {
  return fill_bytes(port, bytes, nullptr, {});
}

std::expected<void, ReadMiss> read_exact(SerialPort& port, std::span<std::uint8_t> bytes, Clock& clock,
                                         Clock::time_point deadline) {
  return fill_bytes(port, bytes, &clock, deadline);
}

}  // namespace kelo::device
