/*
 * Gives device code a serial port whose waiting happens on a virtual clock instead of in real
 * time. The backend opens a session on the emulator and wraps it in a port object, which passes
 * its calls on under that session id and gives the session back when destroyed. Ports hold
 * references to the emulator, clock and counters, so these must outlive them.
 */
#include "sim/in_process/emulated_serial_backend.h"

#include <algorithm>

namespace kelo::sim {

namespace {

using device::SerialFailure;

class EmulatedSerialPort final : public device::SerialPort {
 public:
  EmulatedSerialPort(Emulator& emulator, VirtualClock& clock, ResourceCounters& counters,
                     Emulator::SessionId session, std::chrono::milliseconds timeout)
      : emulator_(emulator), clock_(clock), counters_(counters), session_(session), timeout_(timeout) {
    ++counters_.open_serial_ports;
  }
  ~EmulatedSerialPort() override {
    emulator_.close_serial(session_);
    --counters_.open_serial_ports;
  }

  std::expected<std::size_t, SerialFailure> read(std::span<std::uint8_t> buffer) override {
    if (buffer.empty()) return 0;
    // The limit is fixed once for the whole call, so bytes that trickle in do not extend it.
    const auto deadline = clock_.now() + timeout_;
    std::size_t filled = 0;
    while (true) {
      auto got = emulator_.read_serial(session_, buffer.subspan(filled));
      if (!got) return std::unexpected(got.error());
      filled += *got;
      // The time is checked after the read, so bytes due exactly at the deadline are still
      // collected, and a zero time-out still makes one attempt.
      const auto now = clock_.now();
      if (filled == buffer.size() || now >= deadline) return filled;
      const auto next = emulator_.next_deadline();
      // With 100 ms to go and the next event in 30 ms, the clock moves 30 ms and the loop reads
      // again. An event not later than now could not move the clock and would loop for ever, so
      // the deadline is taken instead.
      clock_.advance_to(next && *next > now ? std::min(*next, deadline) : deadline);
    }
  }

  std::expected<std::size_t, SerialFailure> write(std::span<const std::uint8_t> bytes) override {
    if (bytes.empty()) return 0;
    return emulator_.write_serial(session_, bytes);
  }

  std::expected<void, SerialFailure> set_dtr(bool level) override {
    return emulator_.set_dtr(session_, level);
  }

 private:
  Emulator& emulator_;
  VirtualClock& clock_;
  ResourceCounters& counters_;
  Emulator::SessionId session_;
  std::chrono::milliseconds timeout_;
};

}  // namespace

EmulatedSerialBackend::EmulatedSerialBackend(Emulator& emulator, VirtualClock& clock,
                                             ResourceCounters& counters)
    : emulator_(emulator), clock_(clock), counters_(counters) {}

std::expected<std::vector<device::SerialPortInfo>, SerialFailure> EmulatedSerialBackend::list_ports() {
  // Failed listings count too. With a limit of 2, made is 0 and 1 for the listings that pass, and
  // the third fails; a negative limit turns this off.
  const int made = listings_++;
  clock_.advance(call_cost_.load());
  const int fail_after = listings_fail_after_.load();
  if (listing_fails_ || (fail_after >= 0 && made >= fail_after)) return std::unexpected(SerialFailure::Io);
  return emulator_.serial_ports();
}

std::expected<std::unique_ptr<device::SerialPort>, SerialFailure> EmulatedSerialBackend::open(
    const std::string& name, const device::SerialSettings& settings) {
  // Charged before the attempt, so that a refused open takes time as well.
  clock_.advance(call_cost_.load());
  auto session = emulator_.open_serial(name, settings);
  if (!session) return std::unexpected(session.error());
  return std::make_unique<EmulatedSerialPort>(emulator_, clock_, counters_, *session, settings.timeout);
}

}  // namespace kelo::sim
