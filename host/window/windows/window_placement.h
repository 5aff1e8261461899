#pragma once

#include <windows.h>

namespace kelo::host::windows {

// Pixels at `dpi` for a length in logical pixels (96 dpi).
int physical_pixels(int logical, UINT dpi);

// The main window's client size in physical pixels at the window's own
// `window_dpi`: 800 logical pixels wide, and high by the rule of
// window_fit.h for the primary monitor (its full height in physical
// pixels and its scale, `primary_dpi` / 96).
SIZE fitted_client_size(const RECT& primary_monitor, UINT primary_dpi, UINT window_dpi);

// Where a window of `size` stands centred in `work_area`; one larger than
// the area starts at its top left corner.
POINT centred_position(const RECT& work_area, SIZE size);

}  // namespace kelo::host::windows
