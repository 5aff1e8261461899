/*
 * Checks how the folder for resources is derived from the result of looking up the program's
 * folder. An absolute folder passes through unchanged, and anything else ends in an error that
 * begins with "no resource folder". A relative or empty path must not pass, because it would be
 * resolved against the current folder, which depends on where the program was started.
 */
#include "host/platform/resource_folder.h"

#include <gtest/gtest.h>

namespace kelo::host {
namespace {

struct ResourceFolderCase {
  const char* what;
  // Either the folder found or the lookup's error text, which the result must repeat after its own
  // prefix.
  std::expected<std::filesystem::path, std::string> executable_folder;
  std::expected<std::filesystem::path, std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. It makes test output show the short label of the case.
void PrintTo(const ResourceFolderCase& c, std::ostream* os) { *os << c.what; }

class ResourceFolder : public testing::TestWithParam<ResourceFolderCase> {};

TEST_P(ResourceFolder, IsTheExecutablesAbsoluteFolderOrAStopNeverTheCurrentFolder) {
  EXPECT_EQ(resource_folder(GetParam().executable_folder), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResourceFolder,
    testing::Values(
        // Absolute on every system ("/opt/kelo" has no drive on Windows).
        ResourceFolderCase{"absolute", std::filesystem::temp_directory_path() / "kelo",
                           std::filesystem::temp_directory_path() / "kelo"},
        ResourceFolderCase{
            "unreadable", std::unexpected(std::string("cannot find the program's folder: Permission denied")),
            std::unexpected(
                std::string("no resource folder: cannot find the program's folder: Permission denied"))},
        ResourceFolderCase{"empty", std::filesystem::path(),
                           std::unexpected(std::string(
                               "no resource folder: the program's folder \"\" is not an absolute path"))},
        ResourceFolderCase{
            "relative", std::filesystem::path("bin"),
            std::unexpected(
                std::string("no resource folder: the program's folder \"bin\" is not an absolute path"))}));

}  // namespace
}  // namespace kelo::host
