#include "device/os/serial_port_listing.h"

#include <memory>

#include "device/os/libserialport_port_info.h"

namespace kelo::device {

namespace {

struct PortListDeleter {
  void operator()(sp_port** list) const { sp_free_port_list(list); }
};

}  // namespace

// libserialport's own listing: the ports the system's device database holds.
std::expected<std::vector<SerialPortInfo>, SerialFailure> list_serial_ports() {
  sp_port** raw = nullptr;
  // A listing taken while ports come and go has been seen to answer SP_OK
  // with no list at all: that is a failed listing too.
  if (sp_list_ports(&raw) != SP_OK || raw == nullptr) return std::unexpected(SerialFailure::Io);
  std::unique_ptr<sp_port*, PortListDeleter> list(raw);
  std::vector<SerialPortInfo> ports;
  for (sp_port** entry = raw; *entry != nullptr; ++entry) ports.push_back(describe_port(*entry));
  return ports;
}

}  // namespace kelo::device
