#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

namespace kelo::device {

// DFU 1.1 device states as bState numbers them. Values above 10 are kept
// as they came and match only themselves.
enum class DfuState : std::uint8_t {
  AppIdle = 0,
  AppDetach = 1,
  DfuIdle = 2,
  DownloadSync = 3,
  DownloadBusy = 4,
  DownloadIdle = 5,
  ManifestSync = 6,
  Manifest = 7,
  ManifestWaitReset = 8,
  UploadIdle = 9,
  Error = 10,
};

// One DFU_GETSTATUS answer. The state is already folded: a device that says
// dfuDNLOAD-SYNC is treated as dfuDNBUSY, and dfuMANIFEST-SYNC as dfuMANIFEST.
struct DfuStatusReply {
  std::uint8_t status = 0;  // bStatus, reported but not acted on
  std::chrono::milliseconds poll_timeout{0};
  DfuState state = DfuState::AppIdle;
};

inline constexpr std::size_t kDfuStatusLength = 6;

// Nothing when the reply is shorter than six bytes.
std::optional<DfuStatusReply> read_status_reply(std::span<const std::uint8_t> reply);

}  // namespace kelo::device
