#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace kelo::host {

// The resource folder (firmware, the web process's extension) is the
// executable's own folder, or none: an error or a path that is not absolute
// must never turn into the current folder, from where whoever started the
// program would choose what it loads. The error is the message to stop with.
std::expected<std::filesystem::path, std::string> resource_folder(
    const std::expected<std::filesystem::path, std::string>& executable_folder);

}  // namespace kelo::host
