/*
 * Computes the main window's size and position from monitor rectangles and dpi values, without
 * keeping state.
 */
#include "host/window/windows/window_placement.h"

#include <algorithm>

#include "host/window/window_fit.h"

namespace kelo::host::windows {

int physical_pixels(int logical, UINT dpi) {
  // MulDiv rounds to the nearest pixel: 800 at 144 dpi gives 800 * 144 / 96 = 1200.
  return MulDiv(logical, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

SIZE fitted_client_size(const RECT& primary_monitor, UINT primary_dpi, UINT window_dpi) {
  const double scale = static_cast<double>(primary_dpi) / USER_DEFAULT_SCREEN_DPI;
  // The height is chosen by the primary monitor's scale but converted below with the window's own
  // dpi, as the two can differ.
  const int height = main_window_height(primary_monitor.bottom - primary_monitor.top, scale);
  return SIZE{physical_pixels(kMainWindowWidth, window_dpi), physical_pixels(height, window_dpi)};
}

POINT centred_position(const RECT& work_area, SIZE size) {
  // A window larger than the area keeps its title bar on the screen.
  return POINT{std::max(work_area.left, work_area.left + (work_area.right - work_area.left - size.cx) / 2),
               std::max(work_area.top, work_area.top + (work_area.bottom - work_area.top - size.cy) / 2)};
}

}  // namespace kelo::host::windows
