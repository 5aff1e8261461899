#pragma once

#include <umockdev.h>

#include <memory>

namespace kelo::sim::umockdev {

// Answers the ioctls that programs under the preload make on one emulated
// /dev node. Runs on umockdev's worker thread, so implementations guard their
// state. A responder outlives its device: clients that still hold the node
// open after an unplug keep talking to it, and it answers them like a
// vanished device.
class IoctlResponder {
 public:
  virtual ~IoctlResponder() = default;
  virtual void client_connected(UMockdevIoctlClient* /*client*/) {}
  // Must answer the client with umockdev_ioctl_client_complete().
  virtual void handle_ioctl(UMockdevIoctlClient* client) = 0;
};

// A UMockdevIoctlBase that hands every call to the responder; the caller owns
// the returned reference (g_object_unref).
UMockdevIoctlBase* make_ioctl_handler(std::shared_ptr<IoctlResponder> responder);

}  // namespace kelo::sim::umockdev
