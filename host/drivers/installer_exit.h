#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "host/drivers/process_end.h"

namespace kelo::host {

// Judges the exit code of "pnputil /add-driver <package> /install":
// exactly 0 (added and installed), 259 (added; no device it fits is
// attached, or one has a newer driver) and 3010 (added and installed; the
// system asks for a restart) are success, with the line to write to
// standard output; anything else is the error text. No bit of the code is
// tested on its own. Whether the package is in the store is decided by the
// driver check that follows.
std::expected<std::string, std::string> judge_pnputil_add_exit(std::uint32_t exit_code);

// Judges how "pkexec" (running the udev rules installation) ended: 0 is
// success, with the line for standard output; 126 (the authentication
// dialog was dismissed) and 127 (not authorised) mean the installation
// never started; anything else is the installation's own failure.
std::expected<std::string, std::string> judge_pkexec_end(ProcessEnd end);

}  // namespace kelo::host
