#include "bench/dfu/poll_recording_usb.h"

namespace kelo::bench {

namespace {

using namespace device;

class RecordingHandle final : public UsbDeviceHandle {
 public:
  RecordingHandle(std::unique_ptr<UsbDeviceHandle> inner, PollRecordingUsb::Figures& figures,
                  bool hide_upload)
      : inner_(std::move(inner)), figures_(figures), hide_upload_(hide_upload) {}

  std::expected<void, UsbFailure> claim_interface(std::uint8_t number) override {
    return inner_->claim_interface(number);
  }
  std::expected<void, UsbFailure> release_interface(std::uint8_t number) override {
    return inner_->release_interface(number);
  }
  std::expected<void, UsbFailure> set_alt_setting(std::uint8_t number, std::uint8_t alt) override {
    return inner_->set_alt_setting(number, alt);
  }
  std::expected<UsbDeviceDescriptor, UsbFailure> device_descriptor() override {
    return inner_->device_descriptor();
  }
  std::expected<UsbConfigDescriptor, UsbFailure> config_descriptor(std::uint8_t index) override {
    auto config = inner_->config_descriptor(index);
    if (config && hide_upload_) {
      clear_can_upload(config->extra);
      for (auto& interface : config->interfaces) {
        for (auto& alt : interface.alt_settings) clear_can_upload(alt.extra);
      }
    }
    return config;
  }
  std::expected<std::size_t, UsbFailure> control_transfer(const UsbSetup& setup, std::span<std::uint8_t> data,
                                                          std::chrono::milliseconds timeout) override {
    const bool after_wait = figures_.pending_busy.has_value();
    const auto started = std::chrono::steady_clock::now();
    if (setup.request_type == kClassOut && setup.request == kAbort && figures_.aborts == 0)
      figures_.read_back_started = started;
    auto transferred = inner_->control_transfer(setup, data, timeout);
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
    return transferred;
  }
  std::expected<void, UsbFailure> reset_device() override { return inner_->reset_device(); }

 private:
  static constexpr std::uint8_t kClassOut = 0x21, kClassIn = 0xA1;
  static constexpr std::uint8_t kDownload = 1, kUpload = 2, kGetStatus = 3, kAbort = 6, kDfuSeErase = 0x41;
  static constexpr std::uint8_t kFunctionalType = 0x21, kCanUpload = 0x02;

  // Every DFU functional descriptor of the block, without bitCanUpload.
  static void clear_can_upload(std::vector<std::uint8_t>& block) {
    for (std::size_t at = 0; at + 2 < block.size() && block[at] >= 2; at += block[at]) {
      if (block[at + 1] == kFunctionalType) block[at + 2] &= static_cast<std::uint8_t>(~kCanUpload);
    }
  }

  void account(const UsbSetup& setup, std::span<const std::uint8_t> data) {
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

  std::unique_ptr<UsbDeviceHandle> inner_;
  PollRecordingUsb::Figures& figures_;
  bool hide_upload_;
};

class RecordingDevice final : public UsbDevice {
 public:
  RecordingDevice(std::unique_ptr<UsbDevice> inner, PollRecordingUsb::Figures& figures, bool hide_upload)
      : inner_(std::move(inner)), figures_(figures), hide_upload_(hide_upload) {}
  std::expected<UsbDeviceDescriptor, UsbFailure> descriptor() override { return inner_->descriptor(); }
  std::expected<std::unique_ptr<UsbDeviceHandle>, UsbFailure> open() override {
    auto handle = inner_->open();
    if (!handle) return std::unexpected(handle.error());
    return std::make_unique<RecordingHandle>(std::move(*handle), figures_, hide_upload_);
  }

 private:
  std::unique_ptr<UsbDevice> inner_;
  PollRecordingUsb::Figures& figures_;
  bool hide_upload_;
};

class RecordingContext final : public UsbContext {
 public:
  RecordingContext(std::unique_ptr<UsbContext> inner, PollRecordingUsb::Figures& figures, bool hide_upload)
      : inner_(std::move(inner)), figures_(figures), hide_upload_(hide_upload) {}
  std::expected<std::vector<std::unique_ptr<UsbDevice>>, UsbFailure> devices() override {
    auto devices = inner_->devices();
    if (!devices) return devices;
    for (auto& device : *devices)
      device = std::make_unique<RecordingDevice>(std::move(device), figures_, hide_upload_);
    return devices;
  }

 private:
  std::unique_ptr<UsbContext> inner_;
  PollRecordingUsb::Figures& figures_;
  bool hide_upload_;
};

}  // namespace

std::expected<std::unique_ptr<UsbContext>, UsbFailure> PollRecordingUsb::create_context() {
  auto context = inner_.create_context();
  if (!context) return context;
  return std::make_unique<RecordingContext>(std::move(*context), figures_, hide_upload_);
}

}  // namespace kelo::bench
