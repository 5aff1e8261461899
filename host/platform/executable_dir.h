#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace kelo::host {

// The folder of the running executable: the resource directory, where
// "firmware/" ships beside the program.
std::expected<std::filesystem::path, std::string> executable_dir();

}  // namespace kelo::host
