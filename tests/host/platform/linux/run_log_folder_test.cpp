// Where the run logs go on Linux: the XDG state folder, else ~/.local/state.
#include <gtest/gtest.h>

#include "host/platform/run_log_folder.h"

namespace kelo::host {
namespace {

struct FolderCase {
  const char* xdg_state_home;
  const char* home;
  std::optional<std::filesystem::path> expected;
};

class RunLogFolder : public testing::TestWithParam<FolderCase> {};

TEST_P(RunLogFolder, FollowsTheBaseDirectoryRules) {
  EXPECT_EQ(run_log_folder_from_posix(GetParam().xdg_state_home, GetParam().home), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunLogFolder,
    testing::Values(FolderCase{"/var/state/ana", "/home/ana", "/var/state/ana/kelo-factory-reset/logs"},
                    FolderCase{nullptr, "/home/ana", "/home/ana/.local/state/kelo-factory-reset/logs"},
                    FolderCase{"", "/home/ana", "/home/ana/.local/state/kelo-factory-reset/logs"},
                    // A relative value is not a base directory.
                    FolderCase{"state", "/home/ana", "/home/ana/.local/state/kelo-factory-reset/logs"},
                    FolderCase{nullptr, nullptr, std::nullopt},
                    FolderCase{nullptr, "relative", std::nullopt}));

}  // namespace
}  // namespace kelo::host
