#pragma once

#include "assets/asset_table.h"

namespace kelo::host {

// Builds the application (device services, command dispatcher, window on
// `page`), fits the window and runs its event loop until the window
// closes; then ends the process. A failure to start ends it too, with a
// message on standard error and a non-zero status.
[[noreturn]] void run(const assets::AssetTable& page);

}  // namespace kelo::host
