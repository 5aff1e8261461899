// Stands in for pnputil.exe in the driver operations' tests.
//
// "/enum-drivers" is answered with what the test left beside it:
//   stdout.bin     bytes for standard output
//   stderr.bin     bytes for standard error, written first: a caller that
//                  does not drain standard error stalls here
//   exit-code.txt  the exit code (0 without the file)
// Exit 4: something arrived on standard input.
//
// "/add-driver <package> /install" leaves "add-driver.txt" beside it, in
// UTF-8, one line each: the program that ran (its own path), the folder it
// ran in, then its arguments; it exits with the code in
// "add-exit-code.txt" (0 without the file).
//
// Exit 3: other arguments.
#include <windows.h>

#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::wstring own_path() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, length);
}

std::wstring own_folder() {
  const std::wstring path = own_path();
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::string read(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int exit_code_in(const std::wstring& path) {
  const std::string code = read(path);
  return code.empty() ? 0 : static_cast<int>(std::stoul(code));
}

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                      nullptr);
  return bytes;
}

void write_all(DWORD stream, const std::string& bytes) {
  const HANDLE handle = GetStdHandle(stream);
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr))
      return;
    done += written;
  }
}

int enum_drivers() {
  char byte = 0;
  DWORD got = 0;
  if (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &got, nullptr) && got != 0) return 4;
  const std::wstring folder = own_folder();
  write_all(STD_ERROR_HANDLE, read(folder + L"stderr.bin"));
  write_all(STD_OUTPUT_HANDLE, read(folder + L"stdout.bin"));
  return exit_code_in(folder + L"exit-code.txt");
}

int add_driver(int argc, wchar_t** argv) {
  const std::wstring folder = own_folder();
  wchar_t current[MAX_PATH];
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
  std::ofstream record((folder + L"add-driver.txt").c_str(), std::ios::binary);
  record << utf8(own_path()) << '\n' << utf8(std::wstring(current, length)) << '\n';
  for (int i = 1; i < argc; ++i) record << utf8(argv[i]) << '\n';
  return exit_code_in(folder + L"add-exit-code.txt");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 2 && std::wcscmp(argv[1], L"/enum-drivers") == 0) return enum_drivers();
  if (argc == 4 && std::wcscmp(argv[1], L"/add-driver") == 0 && std::wcscmp(argv[3], L"/install") == 0) {
    return add_driver(argc, argv);
  }
  return 3;
}
