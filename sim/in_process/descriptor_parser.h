#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "device/usb_backend.h"

// Raw descriptors to the structures of device/usb_descriptor_types.h, by the
// rules libusb 1.0 applies: class and vendor descriptors that follow the configuration go to
// its `extra`, those that follow an interface descriptor (up to its first
// endpoint) to that alternate setting's `extra`; consecutive interface
// descriptors with the same number are alternate settings of one interface.
// Malformed bytes fail as libusb fails them (LIBUSB_ERROR_IO).
namespace kelo::sim {

std::expected<device::UsbDeviceDescriptor, device::UsbFailure> parse_device_descriptor(
    std::span<const std::uint8_t> raw);

std::expected<device::UsbConfigDescriptor, device::UsbFailure> parse_config_descriptor(
    std::span<const std::uint8_t> raw);

}  // namespace kelo::sim
