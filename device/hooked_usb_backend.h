#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "device/usb_backend.h"

namespace kelo::device {

// The calls of the USB interfaces, as the hooks of HookedUsbBackend see them.
enum class UsbCall : std::uint8_t {
  CreateContext,
  ListDevices,
  ListedDescriptor,  // UsbDevice::descriptor(), before the device is opened
  Open,
  ClaimInterface,
  ReleaseInterface,
  SetAltSetting,
  DeviceDescriptor,
  ConfigDescriptor,
  ControlTransfer,
  ResetDevice,
};

// "control transfer", "configuration descriptor": for lines about a failure.
std::string_view usb_call_name(UsbCall call);

// What a HookedUsbBackend does around each call it passes on. Every hook is
// optional.
struct UsbHooks {
  // Before a call: a failure refuses it, and the call is not passed on.
  std::function<std::optional<UsbFailure>(UsbCall)> before;
  // After a control transfer: sees the request, the data and the result,
  // and may change the reply bytes or the result.
  std::function<void(const UsbSetup&, std::span<std::uint8_t>, std::expected<std::size_t, UsbFailure>&)>
      after_transfer;
  // After a device reset: may change its result.
  std::function<void(std::expected<void, UsbFailure>&)> after_reset;
  // After a call that was passed on and failed (after the hooks above).
  std::function<void(UsbCall, UsbFailure)> failed;
  // A configuration descriptor as the caller is to see it.
  std::function<void(UsbConfigDescriptor&)> adjust_config;
};

// Passes every call to another USB backend, and every context, device and
// handle it gives, through the hooks: the stop switch and failure trail of
// kelo-reset, the figures of the DFU bench and the faults of the tests all
// stand here.
class HookedUsbBackend final : public UsbBackend {
 public:
  HookedUsbBackend(UsbBackend& inner, UsbHooks hooks) : inner_(inner), hooks_(std::move(hooks)) {}
  HookedUsbBackend(const HookedUsbBackend&) = delete;
  HookedUsbBackend& operator=(const HookedUsbBackend&) = delete;

  std::expected<std::unique_ptr<UsbContext>, UsbFailure> create_context() override;

 private:
  UsbBackend& inner_;
  UsbHooks hooks_;
};

}  // namespace kelo::device
