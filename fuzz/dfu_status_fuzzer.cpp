// Any DFU_GETSTATUS reply: under six bytes is no reply; otherwise bStatus,
// the 24-bit poll time-out and the state come from their bytes, with the two
// sync states folded into their busy states, whatever follows byte 5.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "device/dfu/dfu_status.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using kelo::device::DfuState;
  const std::span<const std::uint8_t> reply(data, size);
  const auto status = kelo::device::read_status_reply(reply);
  if (size < kelo::device::kDfuStatusLength) {
    if (status) std::abort();
    return 0;
  }
  if (!status) std::abort();
  if (status->status != data[0]) std::abort();
  const auto timeout = static_cast<long long>(data[1] | (data[2] << 8) | (data[3] << 16));
  if (status->poll_timeout.count() != timeout || timeout > 0xFFFFFF) std::abort();
  auto state = static_cast<DfuState>(data[4]);
  if (state == DfuState::DnloadSync) state = DfuState::DnBusy;
  if (state == DfuState::ManifestSync) state = DfuState::Manifest;
  if (status->state != state) std::abort();
  if (status->state == DfuState::DnloadSync || status->state == DfuState::ManifestSync) std::abort();
  return 0;
}
