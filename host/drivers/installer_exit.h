#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "host/drivers/process_end.h"

namespace kelo::host {

// Judges the exit code of "dpinst-x64.exe": exactly 0 and exactly 256 are
// success, with the line to write to standard output; anything else, also
// 256 with further bits set, is the error text. No bit of the code is
// tested on its own.
std::expected<std::string, std::string> judge_dpinst_exit(std::uint32_t exit_code);

// Judges how "pkexec" (running the udev rules installation) ended: 0 is
// success, with the line for standard output; 126 (the authentication
// dialog was dismissed) and 127 (not authorised) mean the installation
// never started; anything else is the installation's own failure.
std::expected<std::string, std::string> judge_pkexec_end(ProcessEnd end);

}  // namespace kelo::host
