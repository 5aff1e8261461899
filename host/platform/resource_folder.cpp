/*
 * Passes the executable's folder through only if it was found and is absolute; otherwise the error
 * carries the cause or the rejected path.
 */
#include "host/platform/resource_folder.h"

namespace kelo::host {

std::expected<std::filesystem::path, std::string> resource_folder(
    const std::expected<std::filesystem::path, std::string>& executable_folder) {
  if (!executable_folder) return std::unexpected("no resource folder: " + executable_folder.error());
  if (!executable_folder->is_absolute()) {
    return std::unexpected("no resource folder: the program's folder \"" + executable_folder->string() +
                           "\" is not an absolute path");
  }
  return *executable_folder;
}

}  // namespace kelo::host
