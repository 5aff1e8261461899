// Where the run logs go on Linux: the XDG state folder, else ~/.local/state.
#include <gtest/gtest.h>

#include "host/platform/run_log_folder.h"

namespace kelo::host {
namespace {

struct RunLogFolderCase {
  const char* xdg_state_home;
  const char* home;
  std::optional<std::filesystem::path> expected;
};

class RunLogFolder : public testing::TestWithParam<RunLogFolderCase> {};

TEST_P(RunLogFolder, FollowsTheBaseDirectoryRules) {
  EXPECT_EQ(run_log_folder_from_posix(GetParam().xdg_state_home, GetParam().home), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunLogFolder,
    testing::Values(RunLogFolderCase{"/var/state/ana", "/home/ana", "/var/state/ana/kelo-factory-reset/logs"},
                    RunLogFolderCase{nullptr, "/home/ana", "/home/ana/.local/state/kelo-factory-reset/logs"},
                    RunLogFolderCase{"", "/home/ana", "/home/ana/.local/state/kelo-factory-reset/logs"},
                    // A relative value is not a base directory.
                    RunLogFolderCase{"state", "/home/ana", "/home/ana/.local/state/kelo-factory-reset/logs"},
                    RunLogFolderCase{nullptr, nullptr, std::nullopt},
                    RunLogFolderCase{nullptr, "relative", std::nullopt}));

}  // namespace
}  // namespace kelo::host
