#pragma once

#include <cstdint>
#include <string>

#include "device/dfu/dfu_protocol.h"

namespace kelo::device {

// The names DFU 1.1 gives its status and state values ("errWRITE",
// "dfuDNBUSY"), for the run log. A value the standard does not name comes
// out as "status 0x2A" / "state 42".
std::string dfu_status_name(std::uint8_t status);
std::string dfu_state_name(DfuState state);

}  // namespace kelo::device
