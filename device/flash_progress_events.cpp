#include "device/flash_progress_events.h"

namespace kelo::device {

void FlashProgressEvents::on_progress(const FlashProgress& progress) noexcept {
  try {
    // The image name and phase are fixed words: no escaping is needed.
    std::string payload =
        "{\"image\":\"" + image_ + "\",\"phase\":\"" + std::string(to_string(progress.phase)) +
        "\",\"done\":" + std::to_string(progress.done) + ",\"total\":" + std::to_string(progress.total);
    if (progress.read_back)
      payload += ",\"readBack\":\"" + std::string(to_string(*progress.read_back)) + "\"";
    payload += "}";
    sink_.emit(kFlashProgressEvent, payload);
  } catch (...) {
    // Fire and forget: a lost report changes nothing for the download.
  }
}

}  // namespace kelo::device
