#include "cli/road/road_events.h"

namespace kelo::cli {

using device::FlashPhase;
using device::InstallStatus;

void RoadEvents::install_status(InstallStatus status) noexcept {
  try {
    if (!memory_ready_) {
      reporter_.status_report(who_, status);
      if (status == InstallStatus::MemoryInitSuccess) {
        memory_ready_ = true;
      } else if (status == InstallStatus::Error || status == InstallStatus::MemoryInitError ||
                 status == InstallStatus::FirmwareInstallError) {
        stop_.stop("the setup image reported " + std::string(device::to_string(status)));
      }
      return;
    }
    switch (status) {
      case InstallStatus::FirmwareInstallStart:
        if (program_image_started_) program_image_started_();
        break;
      case InstallStatus::FirmwareInstallError:
        controller_lost_ = true;
        break;
      default:
        break;
    }
  } catch (...) {
    // An event that cannot be shown changes nothing for the reset.
  }
}

void RoadEvents::flash_progress(std::string_view image, const device::FlashProgress& progress) noexcept {
  try {
    // The bar follows the image's blocks as they are written; erasing and
    // reading back do not move it.
    if (progress.phase == FlashPhase::Write && progress.total > 0 && write_progress_) {
      write_progress_(static_cast<double>(progress.done) / static_cast<double>(progress.total));
    }
    if (progress.phase != FlashPhase::Finish) return;
    if (image == "setup") read_backs_.setup = progress.read_back;
    if (image == "program") read_backs_.program = progress.read_back;
    // A written image that could not be read back is said so, with the reason.
    if (!progress.read_back || *progress.read_back == device::ReadBack::Verified) return;
    reporter_.note(who_, std::string(image) + " image " + std::string(device::describe(*progress.read_back)));
  } catch (...) {
    // An event that cannot be shown changes nothing for the reset.
  }
}

}  // namespace kelo::cli
