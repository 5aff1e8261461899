#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace kelo::test {

// The folder of the running test program: the build's bin/, where the
// application and the fake programs (test-fakes/) are built too.
inline std::filesystem::path executable_folder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(std::wstring(path, length)).parent_path();
}

inline std::filesystem::path fake_program(const wchar_t* name) {
  return executable_folder() / L"test-fakes" / name;
}

}  // namespace kelo::test
