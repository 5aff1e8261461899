/*
 * Drives a DfuDevice directly, with no USB stack between, on a simulated clock that wait moves
 * forward. Requests enter through out and in, which hand the device the current time and keep the
 * data stage in last_data. get_status decodes the reply that in leaves there, and settle
 * alternates get_status with wait until the busy states are over.
 */
#pragma once

#include <array>
#include <vector>

#include "sim/model/dfu_device.h"
#include "sim/model/flash_memory.h"

namespace kelo::sim::test {

// The DFU interface alone, on its own flash and time line.
class DfuHarness {
 public:
  explicit DfuHarness(DfuSettings settings = {}, FlashLayout layout = FlashLayout::mixed_sectors())
      : flash(std::move(layout)), dfu(flash, std::move(settings)) {
    dfu.restart(now);
  }

  ControlReply out(dfu::Request request, std::uint16_t value, std::vector<std::uint8_t> data = {},
                   std::uint8_t alt = 0, std::uint16_t index = 0) {
    last_data = std::move(data);
    return dfu.handle({dfu::kClassOut, static_cast<std::uint8_t>(request), value, index}, last_data, alt,
                      now);
  }

  ControlReply in(dfu::Request request, std::uint16_t value, std::size_t length, std::uint8_t alt = 0) {
    last_data.assign(length, 0);
    auto reply =
        dfu.handle({dfu::kClassIn, static_cast<std::uint8_t>(request), value, 0}, last_data, alt, now);
    // Cut to what the device returned, so last_data.size() is the reply length and not the length
    // asked for.
    last_data.resize(reply.length);
    return reply;
  }

  struct Status {
    bool stalled;
    dfu::Status status;
    std::uint32_t poll_ms;
    dfu::State state;
  };
  Status get_status() {
    const auto reply = in(dfu::Request::GetStatus, 0, 2048);
    if (reply.stall) return {true, dfu::Status::Ok, 0, dfu.state()};
    // The poll time is 24 bits, low byte first: 0x96, 0, 0 reads as 150 ms.
    return {
        false, static_cast<dfu::Status>(last_data[0]),
        std::uint32_t{last_data[1]} | std::uint32_t{last_data[2]} << 8 | std::uint32_t{last_data[3]} << 16,
        static_cast<dfu::State>(last_data[4])};
  }

  // Polls through the busy time, as a host does.
  Status settle() {
    // The cap ends the loop for a device that stays busy for ever.
    for (int polls = 0; polls < 100; ++polls) {
      const auto status = get_status();
      if (status.stalled || (status.state != dfu::State::DnBusy && status.state != dfu::State::Manifest)) {
        return status;
      }
      wait(std::chrono::milliseconds{status.poll_ms});
    }
    return get_status();
  }

  void wait(std::chrono::milliseconds duration) {
    now += duration;
    dfu.update(now);
  }

  // DfuSe command bytes: code then a little-endian address.
  static std::vector<std::uint8_t> command(std::uint8_t code, std::uint32_t address) {
    return {code, static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8),
            static_cast<std::uint8_t>(address >> 16), static_cast<std::uint8_t>(address >> 24)};
  }

  TimePoint now = TimePoint{std::chrono::hours{1}};
  // Must stay declared before dfu, which is constructed from it.
  FlashMemory flash;
  DfuDevice dfu;
  std::vector<std::uint8_t> last_data;
};

}  // namespace kelo::sim::test
