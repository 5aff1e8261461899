#include <gtest/gtest.h>

#include "host/window/window_fit.h"

namespace kelo::host {
namespace {

TEST(MainWindowHeight, IsShortOnMonitorsAtMost900LogicalPixelsHigh) {
  struct Case {
    int width, height;  // physical pixels (the width plays no part)
    double scale;
    int window_height;
  };
  const Case cases[] = {
      {1366, 768, 1.0, 640},  {1920, 1080, 1.0, 800}, {1920, 1080, 1.25, 640},
      {1600, 900, 1.0, 640},  {2560, 1440, 1.5, 800}, {3840, 2160, 2.5, 640},
      {1920, 1080, 1.2, 640},  // 900 logical pixels, though 1080 / 1.2 is 900.0000000000001 in doubles
      {1600, 901, 1.0, 800},  {3840, 2160, 2.0, 800}, {1280, 1024, 1.0, 800},
      {1920, 1080, 0.0, 800},  // no scale reported: 100 %
  };
  for (const auto& c : cases) {
    EXPECT_EQ(main_window_height(c.height, c.scale), c.window_height)
        << c.width << "x" << c.height << " at " << c.scale;
  }
}

}  // namespace
}  // namespace kelo::host
