/*
 * Adapts download progress to the event sink, tagging each report with the image it belongs to.
 */
#pragma once

#include <string>
#include <string_view>

#include "device/event_sink.h"
#include "device/flash_progress.h"

namespace kelo::device {

inline constexpr std::string_view kFlashProgressEvent = "flash-progress";

// Turns a download's progress into "flash-progress" events:
// {"image":"setup","phase":"write","done":N,"total":M}.
class FlashProgressEvents final : public FlashProgressListener {
 public:
  FlashProgressEvents(EventSink& sink, std::string_view image) : sink_(sink), image_(image) {}
  void on_progress(const FlashProgress& progress) noexcept override;

 private:
  // Held by reference: the sink must outlive this object.
  EventSink& sink_;
  // An owned copy, so the caller's view may expire after construction.
  std::string image_;
};

}  // namespace kelo::device
