#pragma once

#include <cstdint>

namespace kelo::host {

// How a child process ended.
struct ProcessEnd {
  enum class Kind { Exited, Signalled };
  Kind kind = Kind::Exited;
  // The exit code, or the signal number for Signalled.
  std::uint32_t code = 0;
};

}  // namespace kelo::host
