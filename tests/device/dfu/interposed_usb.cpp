/*
 * Puts a forwarding layer around a USB context, the devices it lists and the handles they open, so
 * that test hooks see control transfers and resets on their way through. Wrapping goes downwards:
 * create_context makes a Context, its devices() makes Device objects, and their open() makes a
 * Handle, the one layer that calls the hooks. Each layer owns the object it wraps but holds the
 * hooks by reference, so the hooks must outlive the contexts, devices and handles made here. Other
 * calls and their errors pass through unchanged.
 */
#include "tests/device/dfu/dfu_test_support.h"

namespace kelo::test {

namespace {

using namespace device;

class Handle final : public UsbDeviceHandle {
 public:
  Handle(std::unique_ptr<UsbDeviceHandle> inner, const InterposedUsb::Hooks& hook)
      : inner_(std::move(inner)), hook_(hook) {}
  std::expected<void, UsbFailure> claim_interface(std::uint8_t n) override {
    return inner_->claim_interface(n);
  }
  std::expected<void, UsbFailure> release_interface(std::uint8_t n) override {
    return inner_->release_interface(n);
  }
  std::expected<void, UsbFailure> set_alt_setting(std::uint8_t n, std::uint8_t alt) override {
    return inner_->set_alt_setting(n, alt);
  }
  std::expected<UsbDeviceDescriptor, UsbFailure> device_descriptor() override {
    return inner_->device_descriptor();
  }
  std::expected<UsbConfigDescriptor, UsbFailure> config_descriptor(std::uint8_t i) override {
    return inner_->config_descriptor(i);
  }
  std::expected<std::size_t, UsbFailure> control_transfer(const UsbSetup& setup, std::span<std::uint8_t> data,
                                                          std::chrono::milliseconds timeout) override {
    // The hook runs after the inner transfer, failed ones included, so it sees the outcome and,
    // for a read, the bytes already in data.
    auto result = inner_->control_transfer(setup, data, timeout);
    hook_.on_transfer(setup, data, result);
    return result;
  }
  std::expected<void, UsbFailure> reset_device() override {
    auto result = inner_->reset_device();
    hook_.on_reset(result);
    return result;
  }

 private:
  std::unique_ptr<UsbDeviceHandle> inner_;
  const InterposedUsb::Hooks& hook_;
};

class Device final : public UsbDevice {
 public:
  Device(std::unique_ptr<UsbDevice> inner, const InterposedUsb::Hooks& hook)
      : inner_(std::move(inner)), hook_(hook) {}
  std::expected<UsbDeviceDescriptor, UsbFailure> descriptor() override { return inner_->descriptor(); }
  std::expected<std::unique_ptr<UsbDeviceHandle>, UsbFailure> open() override {
    auto handle = inner_->open();
    // A failed open keeps its error; a Handle is built only around a handle that exists.
    if (!handle) return std::unexpected(handle.error());
    return std::make_unique<Handle>(std::move(*handle), hook_);
  }

 private:
  std::unique_ptr<UsbDevice> inner_;
  const InterposedUsb::Hooks& hook_;
};

class Context final : public UsbContext {
 public:
  Context(std::unique_ptr<UsbContext> inner, const InterposedUsb::Hooks& hook)
      : inner_(std::move(inner)), hook_(hook) {}
  std::expected<std::vector<std::unique_ptr<UsbDevice>>, UsbFailure> devices() override {
    auto devices = inner_->devices();
    if (devices) {
      // Each device moves into its wrapper, which then takes the same slot, so the list keeps its
      // order and length. A failed listing skips the loop and is returned as it is.
      for (auto& device : *devices) device = std::make_unique<Device>(std::move(device), hook_);
    }
    return devices;
  }

 private:
  std::unique_ptr<UsbContext> inner_;
  const InterposedUsb::Hooks& hook_;
};

}  // namespace

std::expected<std::unique_ptr<UsbContext>, UsbFailure> InterposedUsb::create_context() {
  auto context = inner_.create_context();
  if (!context) return context;
  return std::make_unique<Context>(std::move(*context), hooks_);
}

}  // namespace kelo::test
