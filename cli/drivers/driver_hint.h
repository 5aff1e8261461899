#pragma once

#include <string>

namespace kelo::cli {

// What to run so that the controller can be reached when the driver check
// says it cannot: a command line to copy.
std::string driver_installation_hint();

}  // namespace kelo::cli
