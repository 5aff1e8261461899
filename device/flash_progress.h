#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelo::device {

// What a download is busy with: erasing the pages the image will cover,
// writing its blocks, reading them back, or ending it (manifestation and
// reset).
enum class FlashPhase : std::uint8_t { Erase, Write, Verify, Finish };

std::string_view to_string(FlashPhase phase);

// Whether the written image was read back and found equal, and if not, why
// it could not be: the boot loader does not allow reading (bitCanUpload
// clear), speaks plain DFU (no way to read before the image is ended), or
// refused the first UPLOAD.
enum class ReadBack : std::uint8_t { Verified, NotAllowed, PlainDfu, Refused };

// "verified", "upload-not-allowed", "plain-dfu", "upload-refused".
std::string_view to_string(ReadBack read_back);
// The reason in words, for the run log and the terminal.
std::string_view describe(ReadBack read_back);
// The value named by to_string(); nothing for another text.
std::optional<ReadBack> read_back_named(std::string_view name);

// Bytes of the image covered so far by the current phase. `total` is the
// image's length in every phase; `done` never exceeds it, and the finish
// phase reports done == total.
struct FlashProgress {
  FlashPhase phase = FlashPhase::Erase;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  // Told with the finish phase only.
  std::optional<ReadBack> read_back;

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
