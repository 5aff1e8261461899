#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "device/usb_location_path.h"

namespace kelo::device {

// The port path of the USB device that libusb lists on bus `bus` (libusb's
// number) at hub ports `ports`, with IDs `ids`: the same text that
// serial_port_usb_path() gives for the device's serial port. Nothing when
// the system does not tell it apart from every other device.
std::optional<std::string> usb_device_port_path(unsigned bus, std::span<const std::uint8_t> ports,
                                                UsbIds ids);

}  // namespace kelo::device
