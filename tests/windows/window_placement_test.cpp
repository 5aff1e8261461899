#include <gtest/gtest.h>

#include "host/window/windows/window_placement.h"

namespace kelo::host::windows {
namespace {

struct FitCase {
  int monitor_width, monitor_height;
  UINT monitor_dpi;  // 96 is 100 %
  UINT window_dpi;
  LONG client_width, client_height;  // physical pixels
};

TEST(WindowPlacement, SizesTheWindowForThePrimaryMonitor) {
  const FitCase cases[] = {
      {1366, 768, 96, 96, 800, 640},       // 768 logical
      {1920, 1080, 96, 96, 800, 800},      // 1080
      {1920, 1080, 120, 120, 1000, 800},   // 125 %: 864 logical, 640 at 125 %
      {1600, 900, 96, 96, 800, 640},       // exactly 900 counts as small
      {2560, 1440, 144, 144, 1200, 1200},  // 150 %: 960
      {3840, 2160, 240, 240, 2000, 1600},  // 250 %: 864
      // A window on a secondary monitor of another scale: the primary
      // monitor decides the height, the window's own scale the pixels.
      {1366, 768, 96, 192, 1600, 1280},
      {3840, 2160, 96, 96, 800, 800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.monitor_width) + "x" + std::to_string(c.monitor_height) + " at " +
                 std::to_string(c.monitor_dpi) + " dpi, window at " + std::to_string(c.window_dpi));
    const RECT monitor{0, 0, c.monitor_width, c.monitor_height};
    const SIZE size = fitted_client_size(monitor, c.monitor_dpi, c.window_dpi);
    EXPECT_EQ(size.cx, c.client_width);
    EXPECT_EQ(size.cy, c.client_height);
  }
}

TEST(WindowPlacement, MonitorsNotAtTheOriginCountTheirOwnHeight) {
  const RECT below{0, 1080, 1920, 1080 + 768};
  EXPECT_EQ(fitted_client_size(below, 96, 96).cy, 640);
}

TEST(WindowPlacement, CentresInTheWorkArea) {
  struct Case {
    RECT work;
    SIZE window;
    POINT position;
  };
  const Case cases[] = {
      {{0, 0, 1920, 1040}, {816, 839}, {552, 100}},
      {{1920, 0, 3840, 1080}, {816, 679}, {2472, 200}},  // a monitor to the right
      {{0, 40, 1366, 768}, {816, 679}, {275, 64}},       // a task bar on top
      {{0, 0, 1024, 728}, {816, 839}, {104, 0}},         // taller than the area: the title bar stays on it
      {{-1280, 0, 0, 1024}, {1400, 400}, {-1280, 312}},  // wider than the area
  };
  for (const auto& c : cases) {
    const POINT position = centred_position(c.work, c.window);
    EXPECT_EQ(position.x, c.position.x);
    EXPECT_EQ(position.y, c.position.y);
  }
}

}  // namespace
}  // namespace kelo::host::windows
