#include "bench/dfu/poll_recording_usb.h"

namespace kelo::bench {

namespace {

using namespace device;

class RecordingHandle final : public UsbDeviceHandle {
 public:
  RecordingHandle(std::unique_ptr<UsbDeviceHandle> inner, PollRecordingUsb::Figures& figures)
      : inner_(std::move(inner)), figures_(figures) {}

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
    return inner_->config_descriptor(index);
  }
  std::expected<std::size_t, UsbFailure> control_transfer(const UsbSetup& setup, std::span<std::uint8_t> data,
                                                          std::chrono::milliseconds timeout) override {
    const auto started = std::chrono::steady_clock::now();
    auto transferred = inner_->control_transfer(setup, data, timeout);
    figures_.transfer_time += std::chrono::steady_clock::now() - started;
    ++figures_.transfers;
    constexpr std::uint8_t kGetStatus = 3;
    if (transferred && setup.request_type == 0xA1 && setup.request == kGetStatus && *transferred >= 6) {
      const std::uint8_t state = data[4];
      if (state == 3 || state == 4 || state == 6 || state == 7) {
        figures_.busy_time += std::chrono::milliseconds(data[1] | (data[2] << 8) | (data[3] << 16));
      }
    }
    return transferred;
  }
  std::expected<void, UsbFailure> reset_device() override { return inner_->reset_device(); }

 private:
  std::unique_ptr<UsbDeviceHandle> inner_;
  PollRecordingUsb::Figures& figures_;
};

class RecordingDevice final : public UsbDevice {
 public:
  RecordingDevice(std::unique_ptr<UsbDevice> inner, PollRecordingUsb::Figures& figures)
      : inner_(std::move(inner)), figures_(figures) {}
  std::expected<UsbDeviceDescriptor, UsbFailure> descriptor() override { return inner_->descriptor(); }
  std::expected<std::unique_ptr<UsbDeviceHandle>, UsbFailure> open() override {
    auto handle = inner_->open();
    if (!handle) return std::unexpected(handle.error());
    return std::make_unique<RecordingHandle>(std::move(*handle), figures_);
  }

 private:
  std::unique_ptr<UsbDevice> inner_;
  PollRecordingUsb::Figures& figures_;
};

class RecordingContext final : public UsbContext {
 public:
  RecordingContext(std::unique_ptr<UsbContext> inner, PollRecordingUsb::Figures& figures)
      : inner_(std::move(inner)), figures_(figures) {}
  std::expected<std::vector<std::unique_ptr<UsbDevice>>, UsbFailure> devices() override {
    auto devices = inner_->devices();
    if (!devices) return devices;
    for (auto& device : *devices) device = std::make_unique<RecordingDevice>(std::move(device), figures_);
    return devices;
  }

 private:
  std::unique_ptr<UsbContext> inner_;
  PollRecordingUsb::Figures& figures_;
};

}  // namespace

std::expected<std::unique_ptr<UsbContext>, UsbFailure> PollRecordingUsb::create_context() {
  auto context = inner_.create_context();
  if (!context) return context;
  return std::make_unique<RecordingContext>(std::move(*context), figures_);
}

}  // namespace kelo::bench
