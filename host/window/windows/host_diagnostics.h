#pragma once

#include <iostream>
#include <string_view>

namespace kelo::host::windows {

// A line of the host's own on standard error, as the other hosts write them.
inline void diagnose(std::string_view text) { std::cerr << "kelo-factory-reset: " << text << std::endl; }

}  // namespace kelo::host::windows
