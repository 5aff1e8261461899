#pragma once

namespace kelo::host {

inline constexpr int kMainWindowWidth = 800;
// A primary monitor at most this high (logical pixels) counts as small.
inline constexpr int kSmallMonitorHeight = 900;
inline constexpr int kShortWindowHeight = 640;
inline constexpr int kTallWindowHeight = 800;

// The main window's height for a primary monitor `physical_height` pixels
// high at `scale_factor` (1.25 for 125 %): short on a small monitor.
int main_window_height(int physical_height, double scale_factor);

}  // namespace kelo::host
