// The forwarding USB backend: a refusal stops the call before the device
// sees it, failures are told with the call's name, and the configuration
// descriptor is seen as the adjust hook leaves it.
#include <gtest/gtest.h>

#include <array>

#include "device/hooked_usb_backend.h"
#include "sim/in_process/test_rig.h"

namespace kelo {
namespace {

using device::UsbCall;
using device::UsbFailure;

class HookedUsb : public testing::Test {
 protected:
  // Powers the controller up in its boot loader, so that the tests have a USB device to list and
  // open.
  HookedUsb() {
    sim::ControllerConfig config;
    config.power_up = sim::PowerUp::BootLoader;
    bench.add_controller(config);
  }

  // The first device of the context's listing, opened.
  static std::unique_ptr<device::UsbDeviceHandle> open_first(device::UsbContext& context) {
    // A failed listing, an empty one and a failed open all give null, so callers need a single
    // check. The list is destroyed on return, so the handle has to stay usable after it is gone.
    auto devices = context.devices();
    if (!devices || devices->empty()) return nullptr;
    auto handle = devices->front()->open();
    return handle ? std::move(*handle) : nullptr;
  }

  sim::TestRig bench;
};

TEST_F(HookedUsb, ARefusedCallFailsWithTheHooksFailureAndIsNotPassedOn) {
  // Declared before the backend, whose hook captures it by reference, so that it outlives the
  // backend.
  std::vector<UsbCall> told;
  device::HookedUsbBackend usb(bench.usb,
                               {.before = [](UsbCall call) -> std::optional<UsbFailure> {
                                  // Refuses the reset alone; nullopt lets the other calls through,
                                  // so the device can still be listed and opened.
                                  if (call == UsbCall::ResetDevice) return UsbFailure::Busy;
                                  return std::nullopt;
                                },
                                .failed = [&](UsbCall call, UsbFailure) { told.push_back(call); }});
  auto context = usb.create_context();
  ASSERT_TRUE(context);
  auto handle = open_first(**context);
  ASSERT_NE(handle, nullptr);
  // Compared with the count afterwards rather than with zero, so resets made while listing or
  // opening do not matter.
  const auto resets_before = bench.controller().log().usb_resets;
  EXPECT_EQ(handle->reset_device(), std::unexpected(UsbFailure::Busy));
  EXPECT_EQ(bench.controller().log().usb_resets, resets_before);
  // A refusal is the hook's own answer: it is not told as a failure.
  EXPECT_TRUE(told.empty());
}

TEST_F(HookedUsb, FailuresAreToldWithTheirCallAndTheTransferHookMayChangeTheResult) {
  std::vector<std::pair<UsbCall, UsbFailure>> told;
  // The transfer's own result is overwritten with Pipe through the reference, whatever it was. The
  // failed hook is told after that change, so it sees Pipe even if the transfer itself went well.
  // With no before hook given, calls go through.
  device::HookedUsbBackend usb(
      bench.usb,
      {.after_transfer =
           [](const device::UsbSetup&, std::span<std::uint8_t>,
              std::expected<std::size_t, UsbFailure>& result) { result = std::unexpected(UsbFailure::Pipe); },
       .failed = [&](UsbCall call, UsbFailure failure) { told.emplace_back(call, failure); }});
  auto context = usb.create_context();
  ASSERT_TRUE(context);
  auto handle = open_first(**context);
  ASSERT_NE(handle, nullptr);
  std::array<std::uint8_t, 6> status{};
  const auto answered = handle->control_transfer({0xA1, 3, 0, 0}, status, std::chrono::milliseconds{100});
  EXPECT_EQ(answered, std::unexpected(UsbFailure::Pipe));
  // Exactly one entry: listing and opening told no failure, and the transfer was told once. It
  // must hold before told[0] is read.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], std::pair(UsbCall::ControlTransfer, UsbFailure::Pipe));
  EXPECT_EQ(device::usb_call_name(told[0].first), "control transfer");
}

TEST_F(HookedUsb, TheConfigurationDescriptorIsSeenAsAdjusted) {
  // The hook edits the descriptor in place before the caller gets it. The call must still succeed,
  // so an empty interface list is told apart from a failed read.
  device::HookedUsbBackend usb(
      bench.usb, {.adjust_config = [](device::UsbConfigDescriptor& config) { config.interfaces.clear(); }});
  auto context = usb.create_context();
  ASSERT_TRUE(context);
  auto handle = open_first(**context);
  ASSERT_NE(handle, nullptr);
  const auto config = handle->config_descriptor(0);
  ASSERT_TRUE(config);
  EXPECT_TRUE(config->interfaces.empty());
}

}  // namespace
}  // namespace kelo
