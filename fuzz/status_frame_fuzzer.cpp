// Any bytes from the setup image's port, in any chunking, ending in a quiet
// line or a failed port: read_status_frame gives exactly what a plain
// reading of the frame format gives (the frame, or why there is none).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "device/serial/status_frame.h"
#include "sim/in_process/virtual_clock.h"

namespace {

using kelo::device::FrameMiss;
using kelo::device::SerialFailure;
using kelo::device::StatusFrame;

// Runs the same bytes through read_status_frame, by way of a scripted port, and through a plain
// parser that sees the whole buffer at once, and aborts when the two differ in tag, payload or
// reason for failing. The port hands out a limited chunk per read; once the bytes are used up it
// either fails or lets time pass and gives nothing. Port and reader must share one clock, because
// the port's empty reads are what moves it towards the reader's time-out.
class ScriptedPort final : public kelo::device::SerialPort {
 public:
  ScriptedPort(std::vector<std::uint8_t> bytes, std::size_t chunk, bool fails_at_end,
               kelo::sim::VirtualClock& clock)
      : bytes_(std::move(bytes)), chunk_(chunk), fails_at_end_(fails_at_end), clock_(clock) {}

  std::expected<std::size_t, SerialFailure> read(std::span<std::uint8_t> buffer) override {
    if (at_ == bytes_.size()) {
      if (fails_at_end_) return std::unexpected(SerialFailure::Io);
      // Longer than the 250 ms the reader is given below, so a single empty read uses up its whole
      // time-out.
      clock_.sleep(std::chrono::milliseconds{500});
      return 0;
    }
    // at_ never passes the end of bytes_, so the subtraction cannot wrap; the end itself was dealt
    // with above, so bytes are left here.
    const auto count = std::min({buffer.size(), chunk_, bytes_.size() - at_});
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), count, buffer.begin());
    at_ += count;
    return count;
  }
  std::expected<std::size_t, SerialFailure> write(std::span<const std::uint8_t> bytes) override {
    return bytes.size();
  }
  std::expected<void, SerialFailure> set_dtr(bool) override { return {}; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t at_ = 0;
  std::size_t chunk_;
  bool fails_at_end_;
  kelo::sim::VirtualClock& clock_;
};

// The format read straight from the bytes, all of them already there.
std::expected<StatusFrame, FrameMiss> reference(const std::vector<std::uint8_t>& b, bool fails_at_end) {
  // A failed port outranks the rest. On a quiet line, the miss is Broken once both start bytes
  // have been seen and TimedOut before that, even after a lone FF.
  const auto end_miss = [&](bool inside_frame) {
    if (fails_at_end) return FrameMiss::PortFailed;
    return inside_frame ? FrameMiss::Broken : FrameMiss::TimedOut;
  };
  std::size_t i = 0;
  while (true) {
    if (i == b.size()) return std::unexpected(end_miss(false));
    if (b[i++] != 0xFF) continue;
    if (i == b.size()) return std::unexpected(end_miss(false));
    // The byte after FF is used up even when it does not match, so FF FF 0F starts no frame: the
    // second FF is spent here and the search goes on at 0F.
    if (b[i++] != 0x0F) continue;
    if (b.size() - i < 8) return std::unexpected(end_miss(true));
    const std::uint16_t tag = static_cast<std::uint16_t>(b[i + 2] | (b[i + 3] << 8));
    const std::uint32_t length =
        static_cast<std::uint32_t>(b[i + 4]) | (static_cast<std::uint32_t>(b[i + 5]) << 8) |
        (static_cast<std::uint32_t>(b[i + 6]) << 16) | (static_cast<std::uint32_t>(b[i + 7]) << 24);
    i += 8;
    // Comes before the check for missing payload, so an oversized length means searching on just
    // after this header, not a broken frame.
    if (length > kelo::device::kMaxFramePayload) continue;
    if (b.size() - i < length) return std::unexpected(end_miss(true));
    StatusFrame frame;
    frame.tag = tag;
    frame.payload.assign(b.begin() + static_cast<std::ptrdiff_t>(i),
                         b.begin() + static_cast<std::ptrdiff_t>(i + length));
    return frame;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto chunk = input.ConsumeIntegralInRange<std::size_t>(1, 16);
  const bool fails_at_end = input.ConsumeBool();
  auto bytes = input.ConsumeRemainingBytes<std::uint8_t>();

  kelo::sim::VirtualClock clock;  // moves only when the line is quiet: one time-out per empty read
  ScriptedPort port(bytes, chunk, fails_at_end, clock);
  // Far beyond anything the bytes take: the reading of the format is what is fuzzed.
  const auto deadline = clock.now() + std::chrono::hours{1};
  const auto got = kelo::device::read_status_frame(port, clock, std::chrono::milliseconds{250}, deadline);
  const auto want = reference(bytes, fails_at_end);

  if (got.has_value() != want.has_value()) std::abort();
  if (got) {
    if (got->tag != want->tag || got->payload != want->payload) std::abort();
  } else if (got.error() != want.error()) {
    std::abort();
  }
  return 0;
}
