#include "cli/road/watched_usb_backend.h"

#include <string>

#include "device/diagnostic_text.h"

namespace kelo::cli {

namespace {

using device::UsbFailure;

// What every wrapper of this file shares: the switch and the trail.
struct Watch {
  const StopSwitch& stop;
  FailureTrail& trail;

  template <typename T>
  std::expected<T, UsbFailure> noted(const char* what, std::expected<T, UsbFailure> result) {
    if (!result)
      trail.note(std::string("USB ") + what + ": " + std::string(device::describe(result.error())));
    return result;
  }
};

class WatchedHandle final : public device::UsbDeviceHandle {
 public:
  WatchedHandle(std::unique_ptr<device::UsbDeviceHandle> inner, Watch watch)
      : inner_(std::move(inner)), watch_(watch) {}

  // Releasing an interface must work after a stop too: it is how the
  // download engine gives the device back.
  std::expected<void, UsbFailure> claim_interface(std::uint8_t number) override {
    if (watch_.stop.stopped()) return std::unexpected(UsbFailure::Io);
    return watch_.noted("claim interface", inner_->claim_interface(number));
  }
  std::expected<void, UsbFailure> release_interface(std::uint8_t number) override {
    return inner_->release_interface(number);
  }
  std::expected<void, UsbFailure> set_alt_setting(std::uint8_t number, std::uint8_t alternate) override {
    if (watch_.stop.stopped()) return std::unexpected(UsbFailure::Io);
    return watch_.noted("set alternate setting", inner_->set_alt_setting(number, alternate));
  }
  std::expected<device::UsbDeviceDescriptor, UsbFailure> device_descriptor() override {
    if (watch_.stop.stopped()) return std::unexpected(UsbFailure::Io);
    return watch_.noted("device descriptor", inner_->device_descriptor());
  }
  std::expected<device::UsbConfigDescriptor, UsbFailure> config_descriptor(std::uint8_t index) override {
    if (watch_.stop.stopped()) return std::unexpected(UsbFailure::Io);
    return watch_.noted("configuration descriptor", inner_->config_descriptor(index));
  }
  std::expected<std::size_t, UsbFailure> control_transfer(const device::UsbSetup& setup,
                                                          std::span<std::uint8_t> data,
                                                          std::chrono::milliseconds timeout) override {
    if (watch_.stop.stopped()) return std::unexpected(UsbFailure::Io);
    return watch_.noted("control transfer", inner_->control_transfer(setup, data, timeout));
  }
  std::expected<void, UsbFailure> reset_device() override {
    if (watch_.stop.stopped()) return std::unexpected(UsbFailure::Io);
    return watch_.noted("device reset", inner_->reset_device());
  }

 private:
  std::unique_ptr<device::UsbDeviceHandle> inner_;
  Watch watch_;
};

class WatchedDevice final : public device::UsbDevice {
 public:
  WatchedDevice(std::unique_ptr<device::UsbDevice> inner, Watch watch)
      : inner_(std::move(inner)), watch_(watch) {}

  std::expected<device::UsbDeviceDescriptor, UsbFailure> descriptor() override {
    if (watch_.stop.stopped()) return std::unexpected(UsbFailure::Io);
    return inner_->descriptor();
  }
  std::expected<std::unique_ptr<device::UsbDeviceHandle>, UsbFailure> open() override {
    if (watch_.stop.stopped()) return std::unexpected(UsbFailure::Io);
    auto handle = watch_.noted("open", inner_->open());
    if (!handle) return std::unexpected(handle.error());
    return std::make_unique<WatchedHandle>(std::move(*handle), watch_);
  }
  std::optional<std::string> port_path() override { return inner_->port_path(); }

 private:
  std::unique_ptr<device::UsbDevice> inner_;
  Watch watch_;
};

class WatchedContext final : public device::UsbContext {
 public:
  WatchedContext(std::unique_ptr<device::UsbContext> inner, Watch watch)
      : inner_(std::move(inner)), watch_(watch) {}

  std::expected<std::vector<std::unique_ptr<device::UsbDevice>>, UsbFailure> devices() override {
    if (watch_.stop.stopped()) return std::unexpected(UsbFailure::Io);
    auto all = watch_.noted("device listing", inner_->devices());
    if (!all) return std::unexpected(all.error());
    std::vector<std::unique_ptr<device::UsbDevice>> watched;
    for (auto& device : *all) watched.push_back(std::make_unique<WatchedDevice>(std::move(device), watch_));
    return watched;
  }

 private:
  std::unique_ptr<device::UsbContext> inner_;
  Watch watch_;
};

}  // namespace

std::expected<std::unique_ptr<device::UsbContext>, UsbFailure> WatchedUsbBackend::create_context() {
  if (stop_.stopped()) return std::unexpected(UsbFailure::Io);
  auto context = inner_.create_context();
  if (!context) {
    trail_.note("USB context: " + std::string(device::describe(context.error())));
    return std::unexpected(context.error());
  }
  return std::make_unique<WatchedContext>(std::move(*context), Watch{stop_, trail_});
}

}  // namespace kelo::cli
