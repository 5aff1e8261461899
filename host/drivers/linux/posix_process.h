#pragma once

#include <expected>
#include <string>
#include <vector>

#include "host/drivers/process_end.h"

namespace kelo::host {

// Runs argv[0] (looked up on PATH) with the arguments argv[1...], its
// standard streams inherited and no other descriptor of ours, and waits for
// it to end. The error is the system's text for why it could not start.
// POSIX only.
std::expected<ProcessEnd, std::string> run_and_wait(const std::vector<std::string>& argv);

}  // namespace kelo::host
