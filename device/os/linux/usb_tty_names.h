#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "device/serial_port.h"

namespace kelo::device {

// The ttys of `class_folder` (the kernel's /sys/class/tty) whose device sits
// on a USB bus, in the folder's order: "ttyACM0", "ttyUSB1". Fails only when
// the folder cannot be read.
std::expected<std::vector<std::string>, SerialFailure> usb_tty_names(
    const std::filesystem::path& class_folder);

}  // namespace kelo::device
