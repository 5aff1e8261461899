// Stands in for an installer left in the drivers folder (the
// dpinst-x64.exe that earlier versions ran elevated from there): leaves
// "ran.txt" beside it as proof that something ran it, and exits with the
// code in "exit-code.txt" beside it. Exit 99: it was given arguments.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

int wmain(int argc, wchar_t**) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  folder = folder.substr(0, folder.find_last_of(L"\\/") + 1);

  std::ofstream((folder + L"ran.txt").c_str()) << "ran\n";
  if (argc != 1) return 99;
  std::ifstream in((folder + L"exit-code.txt").c_str());
  const std::string code{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return code.empty() ? 0 : static_cast<int>(std::stoul(code));
}
