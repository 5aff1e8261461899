/*
 * Wraps a USB backend in decorators that run optional hooks around its calls. create_context()
 * wraps the inner context, the context wraps the devices it lists, and a device wraps the handle
 * it opens, so the hooks follow the caller down to single transfers. Each wrapper owns its inner
 * object but shares the one UsbHooks held by the backend, so the HookedUsbBackend must outlive
 * everything obtained from it. CallHooks::run() sets the order: the before hook, the inner call
 * with any hook of its own, then the failed hook.
 */
#include "device/hooked_usb_backend.h"

namespace kelo::device {

std::string_view usb_call_name(UsbCall call) {
  switch (call) {
    case UsbCall::CreateContext:
      return "context";
    case UsbCall::ListDevices:
      return "device listing";
    case UsbCall::ListedDescriptor:
      return "listed device's descriptor";
    case UsbCall::Open:
      return "open";
    case UsbCall::ClaimInterface:
      return "claim interface";
    case UsbCall::ReleaseInterface:
      return "release interface";
    case UsbCall::SetAltSetting:
      return "set alternate setting";
    case UsbCall::DeviceDescriptor:
      return "device descriptor";
    case UsbCall::ConfigDescriptor:
      return "configuration descriptor";
    case UsbCall::ControlTransfer:
      return "control transfer";
    case UsbCall::ResetDevice:
      return "device reset";
  }
  return "call";
}

namespace {

// The hooks around one call, shared by the context, its devices and their
// handles.
class CallHooks {
 public:
  // Keeps only a reference, so copies are cheap and all see the same hooks; the UsbHooks must
  // outlive every copy.
  explicit CallHooks(const UsbHooks& hooks) : hooks_(hooks) {}

  // Runs `call` unless the before hook refuses it; tells its failure.
  template <typename T, typename Call>
  std::expected<T, UsbFailure> run(UsbCall which, Call&& call) const {
    // An empty std::function throws when called, so a hook is tested before use. A refusal returns
    // from here without passing through told(): the inner backend sees no call and the failed hook
    // hears nothing.
    if (hooks_.before) {
      if (auto refused = hooks_.before(which)) return std::unexpected(*refused);
    }
    return told(which, call());
  }

  template <typename T>
  std::expected<T, UsbFailure> told(UsbCall which, std::expected<T, UsbFailure> result) const {
    // The hook gets the failure by value, so it can record it but not change what the caller
    // receives.
    if (!result && hooks_.failed) hooks_.failed(which, result.error());
    return result;
  }

  const UsbHooks& hooks() const { return hooks_; }

 private:
  const UsbHooks& hooks_;
};

class HookedHandle final : public UsbDeviceHandle {
 public:
  HookedHandle(std::unique_ptr<UsbDeviceHandle> inner, CallHooks hooks)
      : inner_(std::move(inner)), hooks_(hooks) {}

  std::expected<void, UsbFailure> claim_interface(std::uint8_t number) override {
    return hooks_.run<void>(UsbCall::ClaimInterface, [&] { return inner_->claim_interface(number); });
  }
  std::expected<void, UsbFailure> release_interface(std::uint8_t number) override {
    return hooks_.run<void>(UsbCall::ReleaseInterface, [&] { return inner_->release_interface(number); });
  }
  std::expected<void, UsbFailure> set_alt_setting(std::uint8_t number, std::uint8_t alternate) override {
    return hooks_.run<void>(UsbCall::SetAltSetting,
                            [&] { return inner_->set_alt_setting(number, alternate); });
  }
  std::expected<UsbDeviceDescriptor, UsbFailure> device_descriptor() override {
    return hooks_.run<UsbDeviceDescriptor>(UsbCall::DeviceDescriptor,
                                           [&] { return inner_->device_descriptor(); });
  }
  std::expected<UsbConfigDescriptor, UsbFailure> config_descriptor(std::uint8_t index) override {
    return hooks_.run<UsbConfigDescriptor>(UsbCall::ConfigDescriptor, [&] {
      auto config = inner_->config_descriptor(index);
      // A failed read holds no descriptor to adjust, so the hook runs on success only.
      if (config && hooks_.hooks().adjust_config) hooks_.hooks().adjust_config(*config);
      return config;
    });
  }
  std::expected<std::size_t, UsbFailure> control_transfer(const UsbSetup& setup, std::span<std::uint8_t> data,
                                                          std::chrono::milliseconds timeout) override {
    return hooks_.run<std::size_t>(UsbCall::ControlTransfer, [&] {
      auto result = inner_->control_transfer(setup, data, timeout);
      // Runs after failed transfers too, and before told() looks at the result. If the hook turns
      // a success of 6 bytes into Timeout, the failed hook is told of a timeout; if it replaces a
      // failure with a byte count, nothing is reported. It is given the whole buffer, so the
      // number of bytes transferred must be taken from the result.
      if (hooks_.hooks().after_transfer) hooks_.hooks().after_transfer(setup, data, result);
      return result;
    });
  }
  std::expected<void, UsbFailure> reset_device() override {
    return hooks_.run<void>(UsbCall::ResetDevice, [&] {
      auto result = inner_->reset_device();
      // As with transfers, the hook may replace the result before told() judges it.
      if (hooks_.hooks().after_reset) hooks_.hooks().after_reset(result);
      return result;
    });
  }

 private:
  std::unique_ptr<UsbDeviceHandle> inner_;
  CallHooks hooks_;
};

class HookedDevice final : public UsbDevice {
 public:
  HookedDevice(std::unique_ptr<UsbDevice> inner, CallHooks hooks) : inner_(std::move(inner)), hooks_(hooks) {}

  std::expected<UsbDeviceDescriptor, UsbFailure> descriptor() override {
    return hooks_.run<UsbDeviceDescriptor>(UsbCall::ListedDescriptor, [&] { return inner_->descriptor(); });
  }
  std::expected<std::unique_ptr<UsbDeviceHandle>, UsbFailure> open() override {
    auto handle = hooks_.run<std::unique_ptr<UsbDeviceHandle>>(UsbCall::Open, [&] { return inner_->open(); });
    // The failure goes back as it is, since there is no handle to wrap; run() has already dealt
    // with the hooks.
    if (!handle) return handle;
    return std::make_unique<HookedHandle>(std::move(*handle), hooks_);
  }
  // There is no UsbCall for this query, so it goes straight to the inner device and no hook can
  // see or refuse it.
  std::optional<std::string> port_path() override { return inner_->port_path(); }

 private:
  std::unique_ptr<UsbDevice> inner_;
  CallHooks hooks_;
};

class HookedContext final : public UsbContext {
 public:
  HookedContext(std::unique_ptr<UsbContext> inner, CallHooks hooks)
      : inner_(std::move(inner)), hooks_(hooks) {}

  std::expected<std::vector<std::unique_ptr<UsbDevice>>, UsbFailure> devices() override {
    auto all = hooks_.run<std::vector<std::unique_ptr<UsbDevice>>>(UsbCall::ListDevices,
                                                                   [&] { return inner_->devices(); });
    if (!all) return all;
    // Replaces each entry in place, which keeps the count and order of the listing. The wrapper
    // takes over the inner device before the slot is assigned.
    for (auto& device : *all) device = std::make_unique<HookedDevice>(std::move(device), hooks_);
    return all;
  }

 private:
  std::unique_ptr<UsbContext> inner_;
  CallHooks hooks_;
};

}  // namespace

std::expected<std::unique_ptr<UsbContext>, UsbFailure> HookedUsbBackend::create_context() {
  // Refers to this backend's own hooks_; the copies handed down to the context, devices and
  // handles keep that reference.
  const CallHooks hooks(hooks_);
  auto context =
      hooks.run<std::unique_ptr<UsbContext>>(UsbCall::CreateContext, [&] { return inner_.create_context(); });
  if (!context) return context;
  return std::make_unique<HookedContext>(std::move(*context), hooks);
}

}  // namespace kelo::device
