#include <gtest/gtest.h>

#include "device/serial/discovery.h"
#include "device/os/libserialport_backend.h"

namespace kelo {
namespace {

// The machine's real ports: there may be no controller, but listing works.
TEST(LibSerialPortBackend, ListsTheMachinesPorts) {
  device::LibSerialPortBackend serial;
  auto ports = serial.list_ports();
  ASSERT_TRUE(ports);
  for (const auto& port : *ports) EXPECT_FALSE(port.name.empty());
  (void)device::locate_device(serial);
}

TEST(LibSerialPortBackend, OpeningAMissingPortFails) {
  device::LibSerialPortBackend serial;
  auto port = serial.open("/dev/kelo-no-such-port", {});
  ASSERT_FALSE(port);
  EXPECT_EQ(port.error(), device::SerialFailure::NoSuchPort);
}

}  // namespace
}  // namespace kelo
