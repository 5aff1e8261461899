#include <gtest/gtest.h>

#include "host/platform/executable_dir.h"

namespace kelo::host {
namespace {

TEST(ExecutableDir, IsTheFolderOfTheRunningProgram) {
  auto folder = executable_dir();
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_TRUE(folder->is_absolute());
  // This test program is built into the same folder as the application.
#ifdef _WIN32
  EXPECT_TRUE(std::filesystem::exists(*folder / "host_tests.exe")) << folder->string();
#else
  EXPECT_TRUE(std::filesystem::exists(*folder / "host_tests")) << folder->string();
#endif
}

}  // namespace
}  // namespace kelo::host
