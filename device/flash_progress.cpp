/*
 * Holds the fixed words for download phases and read-back results, and the sentences that explain
 * a read-back result to people. The to_string() words go into event payloads, and
 * read_back_named() turns a read-back word into its value again.
 */
#include "device/flash_progress.h"

namespace kelo::device {

// FlashProgressEvents puts these words into JSON without escaping, so none may hold a quote or a
// backslash.
std::string_view to_string(FlashPhase phase) {
  switch (phase) {
    case FlashPhase::Erase:
      return "erase";
    case FlashPhase::Write:
      return "write";
    case FlashPhase::Verify:
      return "verify";
    case FlashPhase::Finish:
      return "finish";
  }
  return "unknown";
}

std::string_view to_string(ReadBack read_back) {
  switch (read_back) {
    case ReadBack::Verified:
      return "verified";
    case ReadBack::NotAllowed:
      return "upload-not-allowed";
    case ReadBack::PlainDfu:
      return "plain-dfu";
    case ReadBack::Refused:
      return "upload-refused";
  }
  return "unknown";
}

std::optional<ReadBack> read_back_named(std::string_view name) {
  // Comparing through to_string() keeps both directions in step, but a new ReadBack value must be
  // added to this list as well, or its word yields nothing.
  for (auto value : {ReadBack::Verified, ReadBack::NotAllowed, ReadBack::PlainDfu, ReadBack::Refused}) {
    if (to_string(value) == name) return value;
  }
  return std::nullopt;
}

std::string_view describe(ReadBack read_back) {
  switch (read_back) {
    case ReadBack::Verified:
      return "read back and found equal";
    case ReadBack::NotAllowed:
      return "not verified: the boot loader does not allow reading the flash back (bitCanUpload clear)";
    case ReadBack::PlainDfu:
      return "not verified: a plain DFU boot loader cannot be read back before the image is ended";
    case ReadBack::Refused:
      return "not verified: the boot loader refused to read the flash back (UPLOAD stalled)";
  }
  return "not verified";
}

}  // namespace kelo::device
