#include "bench/dfu/poll_recording_usb.h"

namespace kelo::bench {

namespace {

using namespace device;

constexpr std::uint8_t kClassOut = 0x21, kClassIn = 0xA1;
constexpr std::uint8_t kDownload = 1, kUpload = 2, kGetStatus = 3, kAbort = 6, kDfuSeErase = 0x41;
constexpr std::uint8_t kFunctionalType = 0x21, kCanUpload = 0x02;

// Every DFU functional descriptor of the block, without bitCanUpload.
void clear_can_upload(std::vector<std::uint8_t>& block) {
  for (std::size_t at = 0; at + 2 < block.size() && block[at] >= 2; at += block[at]) {
    if (block[at + 1] == kFunctionalType) block[at + 2] &= static_cast<std::uint8_t>(~kCanUpload);
  }
}

void hide_can_upload(UsbConfigDescriptor& config) {
  clear_can_upload(config.extra);
  for (auto& interface : config.interfaces) {
    for (auto& alt : interface.alt_settings) clear_can_upload(alt.extra);
  }
}

}  // namespace

PollRecordingUsb::PollRecordingUsb(UsbBackend& inner, bool hide_upload)
    : hooked_(inner,
              UsbHooks{
                  .before = [this](UsbCall call) -> std::optional<UsbFailure> {
                    if (call == UsbCall::ControlTransfer)
                      transfer_started_ = std::chrono::steady_clock::now();
                    return std::nullopt;
                  },
                  .after_transfer =
                      [this](const UsbSetup& setup, std::span<std::uint8_t> data,
                             std::expected<std::size_t, UsbFailure>& transferred) {
                        record(setup, data, transferred);
                      },
                  .adjust_config =
                      hide_upload ? std::function<void(UsbConfigDescriptor&)>(hide_can_upload) : nullptr,
              }) {}

void PollRecordingUsb::record(const UsbSetup& setup, std::span<const std::uint8_t> data,
                              const std::expected<std::size_t, UsbFailure>& transferred) {
  const auto started = transfer_started_;
  const bool after_wait = figures_.pending_busy.has_value();
  if (setup.request_type == kClassOut && setup.request == kAbort && figures_.aborts == 0)
    figures_.read_back_started = started;
  const auto took = std::chrono::steady_clock::now() - started;
  figures_.transfer_time += took;
  ++figures_.transfers;
  if (after_wait && setup.request_type == kClassIn && setup.request == kGetStatus)
    figures_.status_after_wait.push_back(took);
  const bool in_read_back = figures_.read_back_started && figures_.aborts < 3;
  const unsigned needed_before = figures_.needed_transfers;
  const auto busy_before = figures_.busy_time;
  if (transferred) account(setup, data.first(*transferred));
  if (in_read_back) {
    figures_.read_back_needed += figures_.needed_transfers - needed_before;
    figures_.read_back_busy_time += figures_.busy_time - busy_before;
    if (figures_.aborts == 3)
      figures_.read_back_time = std::chrono::steady_clock::now() - *figures_.read_back_started;
  }
}

void PollRecordingUsb::account(const UsbSetup& setup, std::span<const std::uint8_t> data) {
  auto& f = figures_;
  // The read-back's own requests, each one transfer.
  if (f.downloading && setup.request_type == kClassOut && setup.request == kAbort) {
    ++f.aborts;
    ++f.needed_transfers;
    return;
  }
  if (f.downloading && setup.request_type == kClassIn && setup.request == kUpload) {
    ++f.uploads;
    ++f.needed_transfers;
    return;
  }
  if (setup.request_type == kClassOut && setup.request == kDownload) {
    f.downloading = true;
    f.needed_transfers += 2;  // the DNLOAD and the GETSTATUS that ends its wait
    f.awaiting_first_status = true;
    f.pending_busy.reset();
    if (setup.value == 0 && data.size() == 5 && data[0] == kDfuSeErase) ++f.erase_commands;
    return;
  }
  if (!f.downloading) {
    ++f.needed_transfers;  // opening: descriptors and the status check
    return;
  }
  if (setup.request_type != kClassIn || setup.request != kGetStatus || data.size() < 6) return;
  if (f.pending_busy) {  // the host had to wait and ask again
    f.busy_time += *f.pending_busy;
    ++f.needed_transfers;
    f.pending_busy.reset();
  }
  const std::uint8_t state = data[4];
  const bool busy = state == 3 || state == 4 || state == 6 || state == 7;
  if (f.awaiting_first_status && busy)
    f.pending_busy = std::chrono::milliseconds(data[1] | (data[2] << 8) | (data[3] << 16));
  f.awaiting_first_status = false;
}

}  // namespace kelo::bench
