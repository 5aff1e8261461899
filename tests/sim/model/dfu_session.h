#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "sim/in_process/test_rig.h"
#include "sim/model/dfu_protocol.h"

namespace kelo::sim::test {

// A bare host for the boot loader: opens it through the emulated USB
// backend and sends single DFU requests, so that tests can drive the state
// machine step by step.
class DfuSession {
 public:
  explicit DfuSession(TestRig& bench) : bench_(bench) {}

  // Opens the first 0x2341:0x0364 device and claims interface 0.
  bool open() {
    auto context = bench_.usb.create_context();
    if (!context) return false;
    context_ = std::move(*context);
    auto devices = context_->devices();
    if (!devices) return false;
    for (auto& device : *devices) {
      auto descriptor = device->descriptor();
      if (!descriptor || descriptor->vendor_id != 0x2341 || descriptor->product_id != 0x0364) continue;
      auto handle = device->open();
      if (!handle) return false;
      handle_ = std::move(*handle);
      return handle_->claim_interface(0).has_value() && handle_->set_alt_setting(0, 0).has_value();
    }
    return false;
  }

  void close() {
    if (handle_) (void)handle_->release_interface(0);
    handle_.reset();
    context_.reset();
  }

  device::UsbDeviceHandle& handle() { return *handle_; }

  std::expected<std::size_t, device::UsbFailure> out(dfu::Request request, std::uint16_t value,
                                                     std::vector<std::uint8_t> data = {}) {
    return handle_->control_transfer({dfu::kClassOut, static_cast<std::uint8_t>(request), value, 0}, data,
                                     std::chrono::milliseconds{3000});
  }

  struct Status {
    dfu::Status status;
    std::uint32_t poll_ms;
    dfu::State state;
  };
  std::expected<Status, device::UsbFailure> get_status() {
    std::array<std::uint8_t, 6> reply{};
    auto got = handle_->control_transfer({dfu::kClassIn, 3, 0, 0}, reply, std::chrono::milliseconds{3000});
    if (!got) return std::unexpected(got.error());
    EXPECT_EQ(*got, 6u);
    return Status{static_cast<dfu::Status>(reply[0]),
                  std::uint32_t{reply[1]} | std::uint32_t{reply[2]} << 8 | std::uint32_t{reply[3]} << 16,
                  static_cast<dfu::State>(reply[4])};
  }

  // Waits through the busy time as a DFU host does (up to a number of
  // polls); returns the last status.
  std::expected<Status, device::UsbFailure> settle(int polls = 1000) {
    for (int poll = 1;; ++poll) {
      auto status = get_status();
      if (!status) return status;
      if (status->state != dfu::State::DnBusy && status->state != dfu::State::Manifest) return status;
      if (poll == polls) return status;
      bench_.clock.sleep(std::chrono::milliseconds{status->poll_ms});
    }
  }

  static std::vector<std::uint8_t> command(std::uint8_t code, std::uint32_t address) {
    return {code, static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8),
            static_cast<std::uint8_t>(address >> 16), static_cast<std::uint8_t>(address >> 24)};
  }

 private:
  TestRig& bench_;
  std::unique_ptr<device::UsbContext> context_;
  std::unique_ptr<device::UsbDeviceHandle> handle_;
};

}  // namespace kelo::sim::test
