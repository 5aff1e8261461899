/*
 * Turns calls on the device layer's USB interfaces into calls on the emulator, and counts what
 * callers still hold. Control runs from create_context() to devices(), which wraps the ids the
 * emulator lists, then to open(), which gets a session that the handle passes along with its
 * claims, transfers and resets. Contexts, devices and handles each add one to the shared counters
 * when built and take it off when destroyed. They keep plain references, so the emulator and the
 * counters must outlive them.
 */
#include "sim/in_process/emulated_usb_backend.h"

#include <set>

#include "sim/in_process/descriptor_parser.h"

namespace kelo::sim {

namespace {

using device::UsbFailure;

class EmulatedUsbHandle final : public device::UsbDeviceHandle {
 public:
  EmulatedUsbHandle(Emulator& emulator, ResourceCounters& counters, UsbDeviceId device,
                    Emulator::SessionId session)
      : emulator_(emulator), counters_(counters), device_(device), session_(session) {
    ++counters_.usb_handles;
  }
  // Ends the session but leaves claimed_interfaces alone: a claim that was not released before
  // this point stays counted.
  ~EmulatedUsbHandle() override {
    emulator_.usb_close(session_);
    --counters_.usb_handles;
  }

  std::expected<void, UsbFailure> claim_interface(std::uint8_t interface_number) override {
    auto claimed = emulator_.usb_claim(session_, interface_number);
    // If an interface is claimed again, insert() reports no new element, so it is counted once:
    // two successful claims of interface 0 add 1, and one release takes that 1 off.
    if (claimed && claimed_.insert(interface_number).second) ++counters_.claimed_interfaces;
    return claimed;
  }

  std::expected<void, UsbFailure> release_interface(std::uint8_t interface_number) override {
    // erase() returns 0 for an interface this handle has not claimed, so a stray release cannot
    // push the count below zero; the emulator is asked either way.
    if (claimed_.erase(interface_number) != 0) --counters_.claimed_interfaces;
    return emulator_.usb_release(session_, interface_number);
  }

  std::expected<void, UsbFailure> set_alt_setting(std::uint8_t interface_number,
                                                  std::uint8_t alternate_setting) override {
    return emulator_.usb_set_alt(session_, interface_number, alternate_setting);
  }

  std::expected<device::UsbDeviceDescriptor, UsbFailure> device_descriptor() override {
    auto raw = emulator_.usb_device_descriptor(device_);
    if (!raw) return std::unexpected(raw.error());
    return parse_device_descriptor(*raw);
  }

  std::expected<device::UsbConfigDescriptor, UsbFailure> config_descriptor(std::uint8_t index) override {
    auto raw = emulator_.usb_config_descriptor(device_, index);
    if (!raw) return std::unexpected(raw.error());
    return parse_config_descriptor(*raw);
  }

  // The timeout has no effect: only the setup packet and the buffer reach the emulator.
  std::expected<std::size_t, UsbFailure> control_transfer(const device::UsbSetup& setup,
                                                          std::span<std::uint8_t> data,
                                                          std::chrono::milliseconds) override {
    return emulator_.usb_control(session_, setup, data);
  }

  std::expected<void, UsbFailure> reset_device() override {
    auto outcome = emulator_.usb_reset(session_);
    if (!outcome) return std::unexpected(outcome.error());
    // The reset itself went through, but the device came back as a new one, so the caller gets an
    // error and has to list and open it again.
    if (*outcome == ResetOutcome::Reenumerated) return std::unexpected(UsbFailure::NotFound);
    return {};
  }

 private:
  Emulator& emulator_;
  ResourceCounters& counters_;
  UsbDeviceId device_;
  Emulator::SessionId session_;
  std::set<std::uint8_t> claimed_;
};

class EmulatedUsbDevice final : public device::UsbDevice {
 public:
  EmulatedUsbDevice(Emulator& emulator, ResourceCounters& counters, UsbDeviceId device)
      : emulator_(emulator), counters_(counters), device_(device) {
    ++counters_.usb_devices;
  }
  ~EmulatedUsbDevice() override { --counters_.usb_devices; }

  std::expected<device::UsbDeviceDescriptor, UsbFailure> descriptor() override {
    auto raw = emulator_.usb_device_descriptor(device_);
    if (!raw) return std::unexpected(raw.error());
    return parse_device_descriptor(*raw);
  }

  std::expected<std::unique_ptr<device::UsbDeviceHandle>, UsbFailure> open() override {
    auto session = emulator_.usb_open(device_);
    // Without a session no handle is built, so a refused open leaves usb_handles unchanged.
    if (!session) return std::unexpected(session.error());
    return std::make_unique<EmulatedUsbHandle>(emulator_, counters_, device_, *session);
  }

  std::optional<std::string> port_path() override { return Emulator::usb_port_path(device_.controller); }

 private:
  Emulator& emulator_;
  ResourceCounters& counters_;
  UsbDeviceId device_;
};

class EmulatedUsbContext final : public device::UsbContext {
 public:
  EmulatedUsbContext(Emulator& emulator, ResourceCounters& counters)
      : emulator_(emulator), counters_(counters) {
    ++counters_.usb_contexts;
  }
  ~EmulatedUsbContext() override { --counters_.usb_contexts; }

  std::expected<std::vector<std::unique_ptr<device::UsbDevice>>, UsbFailure> devices() override {
    std::vector<std::unique_ptr<device::UsbDevice>> devices;
    for (const auto& id : emulator_.usb_devices()) {
      devices.push_back(std::make_unique<EmulatedUsbDevice>(emulator_, counters_, id));
    }
    return devices;
  }

 private:
  Emulator& emulator_;
  ResourceCounters& counters_;
};

}  // namespace

EmulatedUsbBackend::EmulatedUsbBackend(Emulator& emulator, ResourceCounters& counters)
    : emulator_(emulator), counters_(counters) {}

std::expected<std::unique_ptr<device::UsbContext>, UsbFailure> EmulatedUsbBackend::create_context() {
  // Checked on each call: setting the flag stops new contexts and leaves those already handed out
  // alone.
  if (context_fails_) return std::unexpected(UsbFailure::Other);
  return std::make_unique<EmulatedUsbContext>(emulator_, counters_);
}

}  // namespace kelo::sim
