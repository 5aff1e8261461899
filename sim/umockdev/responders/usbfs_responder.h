#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "sim/umockdev/responders/completion_fifo.h"
#include "sim/umockdev/responders/ioctl_responder.h"
#include "sim/umockdev/responders/usb_behaviour.h"

namespace kelo::sim::umockdev {

// Answers libusb's usbdevfs ioctls on one emulated /dev/bus/usb node. Control
// URBs run through the device's behaviour at once and wait to be reaped;
// other transfer types stall (the controller has no other endpoints in use).
class UsbfsResponder final : public IoctlResponder {
 public:
  UsbfsResponder(std::shared_ptr<UsbBehaviour> behaviour, CompletionFifo fifo);
  ~UsbfsResponder() override;

  void client_connected(UMockdevIoctlClient* client) override;
  void handle_ioctl(UMockdevIoctlClient* client) override;
  // The device left the bus: from now on every request fails with ENODEV.
  void disconnect();

 private:
  struct Completed {
    UMockdevIoctlData* urb;
    UMockdevIoctlData* buffer;
  };
  void submit(UMockdevIoctlClient* client, UMockdevIoctlData* urb_data);
  void reap(UMockdevIoctlClient* client, UMockdevIoctlData* argument);
  void run_control(UMockdevIoctlClient* client, UMockdevIoctlData* urb_data, UMockdevIoctlData* buffer);
  static void client_closed(void* self, const void* client);

  std::mutex mutex_;
  std::shared_ptr<UsbBehaviour> behaviour_;
  CompletionFifo fifo_;
  std::deque<Completed> completed_;
  std::map<const void*, int> refused_;  // clients whose open the device refused, with the errno
  bool connected_ = true;
};

}  // namespace kelo::sim::umockdev
