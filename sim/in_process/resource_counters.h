#pragma once

#include <atomic>

namespace kelo::sim {

// What the in-process faces have handed out and not yet got back, so that
// tests can check that an operation released everything.
struct ResourceCounters {
  std::atomic<int> open_serial_ports{0};
  std::atomic<int> usb_contexts{0};
  std::atomic<int> usb_devices{0};  // device references from listings
  std::atomic<int> usb_handles{0};
  std::atomic<int> claimed_interfaces{0};
};

}  // namespace kelo::sim
