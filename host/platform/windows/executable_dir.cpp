/*
 * Asks Windows for the running program's full path, retrying with a larger buffer until it fits,
 * and returns the parent folder.
 */
#include <windows.h>

#include <vector>

#include "host/platform/executable_dir.h"

namespace kelo::host {

std::expected<std::filesystem::path, std::string> executable_dir() {
  // Paths may exceed MAX_PATH: grow the buffer until the name fits.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      return std::unexpected("cannot find the program's folder: error " + std::to_string(GetLastError()));
    }
    // A truncated name returns the full buffer size, so only a smaller length proves that the name
    // is complete.
    if (length < buffer.size())
      return std::filesystem::path(std::wstring(buffer.data(), length)).parent_path();
    if (buffer.size() >= 32768)
      return std::unexpected(std::string("cannot find the program's folder: name too long"));
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace kelo::host
