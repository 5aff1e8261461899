#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "device/clock.h"
#include "device/serial_port.h"

namespace kelo::device {

// Why a read gave no data. A time-out is the line being quiet; a port failure
// means the port itself is broken, and reading again at once would only fail
// again; a gone port belongs to a device that has left (a pulled cable), so
// only a new port can bring it back.
enum class ReadMiss : std::uint8_t { TimedOut, PortFailed, PortGone };

// Reads exactly one byte within the port's time-out.
std::expected<std::uint8_t, ReadMiss> read_byte(SerialPort& port);

// Fills `bytes` completely; a quiet gap of one port time-out ends it.
std::expected<void, ReadMiss> read_exact(SerialPort& port, std::span<std::uint8_t> bytes);

// The same, and ends (TimedOut) once `deadline` has passed on `clock`,
// however steadily the bytes keep coming: a sender that drips one byte
// per time-out would otherwise hold the read for as long as it likes.
std::expected<void, ReadMiss> read_exact(SerialPort& port, std::span<std::uint8_t> bytes, Clock& clock,
                                         Clock::time_point deadline);

}  // namespace kelo::device
