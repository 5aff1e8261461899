#pragma once

#include <cstdint>
#include <string_view>

namespace kelo::device {

// What a download is busy with: erasing the pages the image will cover,
// writing its blocks, or ending it (manifestation and reset).
enum class FlashPhase : std::uint8_t { Erase, Write, Finish };

std::string_view to_string(FlashPhase phase);

// Bytes of the image covered so far by the current phase. `total` is the
// image's length in every phase; `done` never exceeds it, and the finish
// phase reports done == total.
struct FlashProgress {
  FlashPhase phase = FlashPhase::Erase;
  std::uint64_t done = 0;
  std::uint64_t total = 0;

  friend bool operator==(const FlashProgress&, const FlashProgress&) = default;
};

// Told of a download's progress as it goes. Called from the downloading
// thread; must not throw.
class FlashProgressListener {
 public:
  virtual ~FlashProgressListener() = default;
  virtual void on_progress(const FlashProgress& progress) noexcept = 0;
};

}  // namespace kelo::device
