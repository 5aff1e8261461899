#pragma once

#include <optional>
#include <string>

namespace kelo::device {

// Which USB devices belong to one controller: those at one place on the bus
// (its port path, which survives every restart into another mode), those
// whose place is unknown, or all of them.
class BusScope {
 public:
  static BusScope everything() { return BusScope(Kind::Everything, {}); }
  static BusScope at(std::string port_path) { return BusScope(Kind::At, std::move(port_path)); }
  static BusScope unplaced() { return BusScope(Kind::Unplaced, {}); }
  // The place when it is known, else the whole bus.
  static BusScope at_or_everything(const std::optional<std::string>& port_path) {
    return port_path ? at(*port_path) : everything();
  }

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

}  // namespace kelo::device
