#include "sim/model/reset_timing.h"

namespace kelo::sim {

namespace {

// How many pages of the layout hold a byte of [from, from + bytes).
std::uint64_t pages_touched(const FlashLayout& layout, std::uint64_t from, std::uint64_t bytes) {
  std::uint64_t count = 0;
  std::uint64_t start = layout.base;
  for (const auto& group : layout.groups) {
    for (std::uint32_t i = 0; i < group.count; ++i, start += group.size) {
      if (start + group.size > from && start < from + bytes) ++count;
    }
  }
  return count;
}

}  // namespace

milliseconds download_work(const ControllerConfig& config, std::uint64_t bytes) {
  if (bytes == 0) return milliseconds{0};
  const auto& dfu = config.dfu;
  const std::uint64_t transfer = dfu.functional.transfer_size == 0 ? 1 : dfu.functional.transfer_size;
  const auto blocks = static_cast<milliseconds::rep>((bytes + transfer - 1) / transfer);
  const bool dfuse = dfu.functional.dfu_version == dfu::kVersionDfuSe;
  const std::uint32_t start = dfuse ? config.application_address : dfu.plain_download_base;
  const auto pages = static_cast<milliseconds::rep>(pages_touched(config.layout, start, bytes));
  return pages * dfu.erase_time + (dfuse ? dfu.set_address_time : milliseconds{0}) + blocks * dfu.write_time;
}

ResetTiming reset_timing(const ControllerConfig& config, std::uint64_t setup_bytes,
                         std::uint64_t program_bytes) {
  ResetTiming timing;
  timing.touch_to_boot_loader = config.touch_reboot_time;
  timing.setup_download = download_work(config, setup_bytes);
  timing.program_download = download_work(config, program_bytes);
  // A boot loader that detaches restarts once its manifestation is over;
  // one that waits for the host's USB reset restarts at the reset, which
  // may come while it manifests.
  const bool detaches = (config.dfu.functional.attributes & dfu::kWillDetach) != 0;
  timing.image_to_start = (detaches ? config.dfu.manifest_time : milliseconds{0}) + config.restart_time;
  for (const auto& step : config.setup.steps) timing.status_reports += step.pause;
  return timing;
}

}  // namespace kelo::sim
