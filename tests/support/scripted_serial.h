#pragma once

// A controller port whose incoming bytes follow a script on a manual clock:
// enough to hold the status link's hunts to exact byte streams and times.

#include <asio/awaitable.hpp>
#include <deque>
#include <stdexcept>
#include <vector>

#include "device/clock.h"
#include "device/serial_port.h"

namespace kelo::test {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Time moves only when a read waits or a pause is taken.
class ManualClock final : public device::Clock {
 public:
  time_point now() override { return now_; }
  void sleep(std::chrono::milliseconds duration) override { now_ += duration; }
  asio::awaitable<void> pause(std::chrono::milliseconds duration) override {
    now_ += duration;
    co_return;
  }
  std::chrono::milliseconds elapsed() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - time_point{});
  }
  void advance_to(time_point when) { now_ = std::max(now_, when); }

 private:
  time_point now_{};
};

// Bytes that reach the line at a moment of the manual clock.
struct TimedBytes {
  std::chrono::milliseconds at;
  Bytes bytes;
};

// The line and the port's fate, shared by the backend and its open port.
struct ScriptedLine {
  struct Arrival {
    std::chrono::milliseconds at;
    std::uint8_t byte;
  };
  std::deque<Arrival> incoming;
  std::optional<std::chrono::milliseconds> vanishes_at;  // reads and writes fail from then on
  // How they fail: a broken port (Io) or one whose device has left (NoSuchPort).
  device::SerialFailure vanished_as = device::SerialFailure::Io;
  bool write_fails = false;
  bool dtr_fails = false;
  // A port failing every read at once must not be read in a tight loop.
  int read_budget = 100000;

  Bytes written;
  int reads = 0;
  bool dtr = false;

  void send(std::chrono::milliseconds at, const Bytes& bytes) {
    for (auto byte : bytes) incoming.push_back({at, byte});
  }
  bool vanished(std::chrono::milliseconds now) const { return vanishes_at && now >= *vanishes_at; }
};

class ScriptedPort final : public device::SerialPort {
 public:
  ScriptedPort(ScriptedLine& line, ManualClock& clock, std::chrono::milliseconds timeout, int& open_ports)
      : line_(line), clock_(clock), timeout_(timeout), open_ports_(open_ports) {
    ++open_ports_;
  }
  ~ScriptedPort() override { --open_ports_; }

  // Like a blocking read with a time-out "in all": waits for bytes until the
  // buffer is full or the time-out has passed since the call.
  std::expected<std::size_t, device::SerialFailure> read(std::span<std::uint8_t> buffer) override {
    if (++line_.reads > line_.read_budget) throw std::runtime_error("port read in a tight loop");
    if (line_.vanished(clock_.elapsed())) return std::unexpected(line_.vanished_as);
    const auto deadline = clock_.elapsed() + timeout_;
    std::size_t count = 0;
    while (count < buffer.size()) {
      if (line_.incoming.empty() || line_.incoming.front().at > deadline) {
        clock_.advance_to(ManualClock::time_point{} + deadline);
        break;
      }
      auto arrival = line_.incoming.front();
      line_.incoming.pop_front();
      clock_.advance_to(ManualClock::time_point{} + arrival.at);
      buffer[count++] = arrival.byte;
    }
    return count;
  }

  std::expected<std::size_t, device::SerialFailure> write(std::span<const std::uint8_t> bytes) override {
    if (line_.vanished(clock_.elapsed())) return std::unexpected(line_.vanished_as);
    if (line_.write_fails) return std::unexpected(device::SerialFailure::Io);
    line_.written.insert(line_.written.end(), bytes.begin(), bytes.end());
    return bytes.size();
  }

  std::expected<void, device::SerialFailure> set_dtr(bool level) override {
    if (line_.dtr_fails) return std::unexpected(device::SerialFailure::Io);
    line_.dtr = level;
    return {};
  }

 private:
  ScriptedLine& line_;
  ManualClock& clock_;
  std::chrono::milliseconds timeout_;
  int& open_ports_;
};

// One normal-mode controller port, listed (and openable) from `appears_at`.
class ScriptedSerialBackend final : public device::SerialBackend {
 public:
  explicit ScriptedSerialBackend(ManualClock& clock) : clock_(clock) {}

  ScriptedLine line;
  std::chrono::milliseconds appears_at{0};
  bool held_by_another_program = false;

  int listings = 0;
  int opens = 0;
  int open_ports = 0;
  std::vector<device::SerialSettings> settings_seen;

  std::expected<std::vector<device::SerialPortInfo>, device::SerialFailure> list_ports() override {
    ++listings;
    if (clock_.elapsed() < appears_at) return std::vector<device::SerialPortInfo>{};
    return std::vector<device::SerialPortInfo>{{"ttyACM0", true, 0x2341, 0x0064, "SN1"}};
  }

  std::expected<std::unique_ptr<device::SerialPort>, device::SerialFailure> open(
      const std::string& name, const device::SerialSettings& settings) override {
    if (name != "ttyACM0" || clock_.elapsed() < appears_at) {
      return std::unexpected(device::SerialFailure::NoSuchPort);
    }
    if (held_by_another_program || open_ports > 0) return std::unexpected(device::SerialFailure::Busy);
    ++opens;
    settings_seen.push_back(settings);
    line.dtr = settings.dtr;
    return std::make_unique<ScriptedPort>(line, clock_, settings.timeout, open_ports);
  }

 private:
  ManualClock& clock_;
};

// Bytes of one frame as the setup image sends it.
inline Bytes frame_bytes(const Bytes& payload, std::uint16_t tag = 0,
                         std::optional<std::uint32_t> length = {}) {
  const std::uint32_t size = length.value_or(static_cast<std::uint32_t>(payload.size()));
  Bytes bytes{0xFF,
              0x0F,
              0x00,
              0x00,
              static_cast<std::uint8_t>(tag),
              static_cast<std::uint8_t>(tag >> 8),
              static_cast<std::uint8_t>(size),
              static_cast<std::uint8_t>(size >> 8),
              static_cast<std::uint8_t>(size >> 16),
              static_cast<std::uint8_t>(size >> 24)};
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

inline Bytes report(std::uint8_t status_byte) { return frame_bytes({status_byte}); }

// `bytes` from a sender that starts at `from` and sends one byte every
// `every`: each within the byte time-out of the one before.
inline std::vector<TimedBytes> dripped(const Bytes& bytes, std::chrono::milliseconds from,
                                       std::chrono::milliseconds every) {
  std::vector<TimedBytes> line;
  line.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) line.push_back({from + every * i, {bytes[i]}});
  return line;
}

inline Bytes operator+(Bytes left, const Bytes& right) {
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

}  // namespace kelo::test
