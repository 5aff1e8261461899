#pragma once

#include <optional>
#include <string>

namespace kelo::cli {

// Which USB devices belong to one controller's reset: those at one place on
// the bus (its port path, which survives every restart into another mode),
// those whose place is unknown, or all of them.
class BusScope {
 public:
  static BusScope everything() { return BusScope(Kind::Everything, {}); }
  static BusScope at(std::string port_path) { return BusScope(Kind::At, std::move(port_path)); }
  static BusScope unplaced() { return BusScope(Kind::Unplaced, {}); }

  bool admits(const std::optional<std::string>& port_path) const {
    switch (kind_) {
      case Kind::Everything:
        return true;
      case Kind::At:
        return port_path == path_;
      case Kind::Unplaced:
        return !port_path.has_value();
    }
    return false;
  }

 private:
  enum class Kind { Everything, At, Unplaced };
  BusScope(Kind kind, std::string path) : kind_(kind), path_(std::move(path)) {}
  Kind kind_;
  std::string path_;
};

// The scopes of one controller's reset, for its serial ports and its USB
// devices. They differ only for a controller whose place is unknown: its
// serial port is one without a place, while on USB, where the system may
// still give places, it takes any device, as it is reset alone.
struct ControllerScope {
  BusScope serial;
  BusScope usb;

  static ControllerScope everything() { return {BusScope::everything(), BusScope::everything()}; }
  static ControllerScope at(const std::string& port_path) {
    return {BusScope::at(port_path), BusScope::at(port_path)};
  }
  static ControllerScope unplaced() { return {BusScope::unplaced(), BusScope::everything()}; }
};

}  // namespace kelo::cli
