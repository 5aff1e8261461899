#pragma once

#include <string>
#include <vector>

#include "cli/diagnose/diagnosis.h"

namespace kelo::cli {

// The lines of kelo-reset --diagnose for people, without their line ends:
// the system, the serial ports and the controllers' USB devices as tables,
// then one line each for the driver check, the WebView2 Runtime and the
// run logs' folder. A section that could not be read says so and why.
std::vector<std::string> diagnosis_lines(const Diagnosis& diagnosis);

// "2341": a USB vendor or product ID, four lower-case hex digits.
std::string usb_id_text(std::uint16_t id);

}  // namespace kelo::cli
