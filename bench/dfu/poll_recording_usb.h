#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <vector>

#include "device/hooked_usb_backend.h"
#include "device/usb_backend.h"

namespace kelo::bench {

// Passes everything to another USB backend and works out, from what the
// device answered, the least any host needs for the same download: the poll
// timeouts it had to wait (the first busy GETSTATUS reply after each
// DFU_DNLOAD, when another GETSTATUS had to follow it) and the control
// transfers the protocol needs (each DNLOAD, the GETSTATUS that ends its
// wait, one more after a busy reply, and everything before the first DNLOAD:
// descriptor reads and the opening status check). Also counts the transfers
// actually made, the time spent in them, and the DfuSe erase commands, and
// keeps the round trips of the GETSTATUS requests that follow a poll wait
// (on an emulated bus they meet a device that has gone idle meanwhile).
class PollRecordingUsb final : public device::UsbBackend {
 public:
  struct Figures {
    std::chrono::milliseconds busy_time{0};
    std::chrono::steady_clock::duration transfer_time{0};
    unsigned transfers = 0;
    unsigned needed_transfers = 0;
    unsigned erase_commands = 0;
    std::vector<std::chrono::steady_clock::duration> status_after_wait;
    // Between a DNLOAD and its first GETSTATUS reply.
    bool awaiting_first_status = false;
    // A busy reply's poll timeout, counted once the host polls again.
    std::optional<std::chrono::milliseconds> pending_busy;
    bool downloading = false;
    // The read-back: from its first DFU_ABORT to the end of its third, the
    // time it took, the device's waits in it and the transfers it needs.
    unsigned aborts = 0;
    unsigned uploads = 0;
    std::optional<std::chrono::steady_clock::time_point> read_back_started;
    std::chrono::steady_clock::duration read_back_time{0};
    std::chrono::milliseconds read_back_busy_time{0};
    unsigned read_back_needed = 0;
  };
  // hide_upload: the boot loader's functional descriptor is shown without
  // bitCanUpload, so that the same device is written without a read-back.
  explicit PollRecordingUsb(device::UsbBackend& inner, bool hide_upload = false);
  std::expected<std::unique_ptr<device::UsbContext>, device::UsbFailure> create_context() override {
    return hooked_.create_context();
  }
  const Figures& figures() const { return figures_; }

 private:
  void record(const device::UsbSetup& setup, std::span<const std::uint8_t> data,
              const std::expected<std::size_t, device::UsbFailure>& transferred);
  void account(const device::UsbSetup& setup, std::span<const std::uint8_t> data);

  Figures figures_;
  // When the control transfer under way was passed on.
  std::chrono::steady_clock::time_point transfer_started_;
  device::HookedUsbBackend hooked_;
};

}  // namespace kelo::bench
