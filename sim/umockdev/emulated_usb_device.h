#pragma once

#include <umockdev.h>

#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "sim/model/emulator.h"
#include "sim/umockdev/responders/usb_behaviour.h"
#include "sim/umockdev/responders/usbfs_responder.h"
#include "sim/umockdev/waker.h"

namespace kelo::sim::umockdev {

// One enumeration of a controller on the USB bus as programs see it: the
// usbfs node /dev/bus/usb/001/<devnum>, whose requests go to the emulator.
// Each open of the node is a USB session of the emulator.
class EmulatedUsbDevice final : public UsbBehaviour {
 public:
  // Replaces the node umockdev made (sysfs entry with "N:" line, the
  // caller's) by the completion FIFO and attaches the handler.
  static std::expected<std::unique_ptr<EmulatedUsbDevice>, std::string> plug(UMockdevTestbed* testbed,
                                                                             Emulator& emulator, Waker& waker,
                                                                             UsbDeviceId device,
                                                                             std::string device_node);
  EmulatedUsbDevice(const EmulatedUsbDevice&) = delete;
  EmulatedUsbDevice& operator=(const EmulatedUsbDevice&) = delete;
  // Unplugs, if unplug() did not already, and closes the node's socket.
  ~EmulatedUsbDevice() override;

  // Unplugs: every call of a program that still holds the node, and every
  // open already on its way to the socket, fails with ENODEV from now on.
  void unplug();

  UsbDeviceId id() const { return device_; }
  const std::string& node() const { return device_node_; }

  int open(Client client) override;
  void close(Client client) override;
  int claim(Client client, std::uint8_t interface_number) override;
  int release(Client client, std::uint8_t interface_number) override;
  int set_alt_setting(Client client, std::uint8_t interface_number, std::uint8_t alternate_setting) override;
  std::expected<std::size_t, int> control(Client client, const ControlSetup& setup,
                                          std::span<std::uint8_t> data) override;
  int reset(Client client) override;

 private:
  EmulatedUsbDevice(UMockdevTestbed* testbed, Emulator& emulator, Waker& waker, UsbDeviceId device,
                    std::string device_node);
  std::optional<Emulator::SessionId> session_of(Client client);

  UMockdevTestbed* testbed_;
  Emulator& emulator_;
  Waker& waker_;
  const UsbDeviceId device_;
  const std::string device_node_;
  std::shared_ptr<UsbfsResponder> responder_;
  UMockdevIoctlBase* handler_ = nullptr;

  std::mutex mutex_;
  std::map<Client, Emulator::SessionId> sessions_;
};

// The errno a kernel would give for a failure of the emulated device.
int errno_of(device::UsbFailure failure);

}  // namespace kelo::sim::umockdev
