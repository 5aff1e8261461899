/*
 * Decodes a GETSTATUS reply from its raw bytes, checking the length before it touches a field.
 */
#include "device/dfu/dfu_status.h"

namespace kelo::device {

namespace {

DfuState fold_sync_states(std::uint8_t state) {
  switch (static_cast<DfuState>(state)) {
    case DfuState::DnloadSync:
      return DfuState::DnBusy;
    case DfuState::ManifestSync:
      return DfuState::Manifest;
    default:
      return static_cast<DfuState>(state);
  }
}

}  // namespace

std::optional<DfuStatusReply> read_status_reply(std::span<const std::uint8_t> reply) {
  if (reply.size() < kDfuStatusLength) return std::nullopt;
  DfuStatusReply status;
  status.status = reply[0];
  // The timeout is a 24-bit number, lowest byte first: 2C 01 00 gives 0x00012C, which is 300 ms.
  status.poll_timeout = std::chrono::milliseconds(reply[1] | (reply[2] << 8) | (reply[3] << 16));
  status.state = fold_sync_states(reply[4]);
  return status;
}

}  // namespace kelo::device
