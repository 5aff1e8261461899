/*
 * Follows the /proc/self/exe link to the running program and takes its parent folder, whatever the
 * current folder is.
 */
#ifdef __linux__
#include "host/platform/executable_dir.h"

namespace kelo::host {

std::expected<std::filesystem::path, std::string> executable_dir() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected("cannot find the program's folder: " + error.message());
  return executable.parent_path();
}

}  // namespace kelo::host
#endif
