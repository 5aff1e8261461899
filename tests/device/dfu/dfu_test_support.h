#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "device/usb_backend.h"
#include "sim/model/controller_log.h"
#include "tests/support/open_descriptors.h"
#include "tests/support/resource_dir.h"

namespace kelo::test {

using Bytes = std::vector<std::uint8_t>;

// Deterministic bytes that are neither 0x00 nor 0xFF throughout.
inline Bytes image_of(std::size_t length, unsigned seed = 1) {
  std::mt19937 random(seed);
  Bytes bytes(length);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// The DFU class requests (DNLOAD, GETSTATUS, CLRSTATUS...) among those the device saw.
inline std::size_t dfu_class_requests(const sim::ControllerLog& log) {
  std::size_t count = 0;
  for (const auto& request : log.requests) {
    if (request.setup.request_type == 0x21 || request.setup.request_type == 0xA1) ++count;
  }
  return count;
}

}  // namespace kelo::test
