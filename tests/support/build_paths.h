#pragma once

#include <string>

// Folders of the source tree and of the build that tests read files from.
// They are defined in one generated source, so every other test source
// compiles the same in any checkout and a compiler cache shares it.
namespace kelo::test {

const std::string& source_dir();
const std::string& bin_dir();
const std::string& asset_fixture_dir();
// The udev rules file the program embeds (Linux builds).
const std::string& udev_rules_source();

}  // namespace kelo::test
