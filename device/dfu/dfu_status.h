#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

#include "device/dfu/dfu_protocol.h"

namespace kelo::device {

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
