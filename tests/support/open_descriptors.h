#pragma once

#include <cstddef>
#include <filesystem>

namespace kelo::test {

// Open file descriptors of this process.
inline std::size_t open_descriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

}  // namespace kelo::test
