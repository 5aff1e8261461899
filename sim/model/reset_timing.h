#pragma once

#include <chrono>
#include <cstdint>

#include "sim/model/controller_config.h"

namespace kelo::sim {

using std::chrono::milliseconds;

// The controller's own share of one whole factory reset, read off its
// configuration: the time it takes however fast the host is. What the host
// waits of its own accord, and what the bus costs per request, are not in it
// (scripts/bench/cli.sh adds the device link's fixed waits for the floor of
// a reset).
struct ResetTiming {
  // From the close of a 1200-baud touch to the boot loader on the bus; twice a reset.
  milliseconds touch_to_boot_loader{0};
  // The flash work of each image's download (download_work).
  milliseconds setup_download{0};
  milliseconds program_download{0};
  // From the end of an image to what was written on the bus: the
  // manifestation and the restart; after each image.
  milliseconds image_to_start{0};
  // The setup image's reports, from the answer to its greeting to the last
  // one (the greeting itself may come at once).
  milliseconds status_reports{0};
};

// The boot loader's work for an image of `bytes` written from the
// application address as a host writes it: DfuSe, one erase per page the
// image touches, one Set Address Pointer and one write per block of
// wTransferSize; plain DFU, one write per block, and one erase per page,
// which the boot loader does before the first block into it.
milliseconds download_work(const ControllerConfig& config, std::uint64_t bytes);

ResetTiming reset_timing(const ControllerConfig& config, std::uint64_t setup_bytes,
                         std::uint64_t program_bytes);

}  // namespace kelo::sim
