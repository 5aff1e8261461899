// Stands in for pnputil.exe in the driver check's tests. It answers
// "/enum-drivers" (and nothing else) with what the test left beside it:
//   stdout.bin     bytes for standard output
//   stderr.bin     bytes for standard error, written first: a caller that
//                  does not drain standard error stalls here
//   exit-code.txt  the exit code (0 without the file)
// Exit 3: other arguments; exit 4: something arrived on standard input.
#include <windows.h>

#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::wstring own_folder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

std::string read(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2 || std::wcscmp(argv[1], L"/enum-drivers") != 0) return 3;
  char byte = 0;
  DWORD got = 0;
  if (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &got, nullptr) && got != 0) return 4;

  const std::wstring folder = own_folder();
  write_all(STD_ERROR_HANDLE, read(folder + L"stderr.bin"));
  write_all(STD_OUTPUT_HANDLE, read(folder + L"stdout.bin"));
  const std::string code = read(folder + L"exit-code.txt");
  return code.empty() ? 0 : std::stoi(code);
}
