/*
 * Names download phases in the lower-case words that FlashProgressEvents puts unescaped into its
 * JSON.
 */
#include "device/flash_progress.h"

namespace kelo::device {

std::string_view to_string(FlashPhase phase) {
  switch (phase) {
    case FlashPhase::Erase:
      return "erase";
    case FlashPhase::Write:
      return "write";
    case FlashPhase::Finish:
      return "finish";
  }
  return "unknown";
}

}  // namespace kelo::device
