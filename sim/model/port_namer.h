#pragma once

#include <string>

namespace kelo::sim {

// Names serial ports as the OS names CDC ACM devices: /dev/ttyACM0,
// /dev/ttyACM1, ... Each name is handed out once, so a controller that comes
// back under a new name never takes one another port has (or had).
class PortNamer {
 public:
  std::string next() { return "/dev/ttyACM" + std::to_string(next_number_++); }

 private:
  unsigned next_number_ = 0;
};

}  // namespace kelo::sim
