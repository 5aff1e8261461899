/*
 * Checks the built program and the WebView2 loader beside it by their PE headers. pe_headers reads
 * a file as plain bytes and gives nothing unless both signatures are in place, so a missing or
 * broken file fails before any field is compared. The loader is then also loaded, to look up its
 * exported functions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "tests/windows/support/windows_test_paths.h"

namespace kelo {
namespace {

// The PE headers of a file, read as data.
std::optional<IMAGE_NT_HEADERS64> pe_headers(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened gives no bytes and so fails the size check below.
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  IMAGE_DOS_HEADER dos{};
  if (bytes.size() < sizeof dos) return std::nullopt;
  std::memcpy(&dos, bytes.data(), sizeof dos);
  // The offset is signed: a negative one must be refused before the cast below turns it into a
  // huge size.
  if (dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew <= 0) return std::nullopt;
  IMAGE_NT_HEADERS64 headers{};
  // The whole header must lie inside the file, or the copy would read past the buffer.
  if (bytes.size() < static_cast<std::size_t>(dos.e_lfanew) + sizeof headers) return std::nullopt;
  std::memcpy(&headers, bytes.data() + dos.e_lfanew, sizeof headers);
  if (headers.Signature != IMAGE_NT_SIGNATURE) return std::nullopt;
  return headers;
}

TEST(ProgramFolder, TheProgramIsAWindowedX64Executable) {
  const auto headers = pe_headers(test::executable_folder() / L"kelo-factory-reset.exe");
  ASSERT_TRUE(headers.has_value());
  // The machine field comes before the part whose layout differs between 32 and 64 bits, so it
  // reads correctly for either kind.
  EXPECT_EQ(headers->FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
  EXPECT_EQ(headers->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);  // no console
  EXPECT_EQ(headers->FileHeader.Characteristics & IMAGE_FILE_DLL, 0);
}

TEST(ProgramFolder, TheWebView2LoaderShipsBesideIt) {
  const auto headers = pe_headers(test::executable_folder() / L"WebView2Loader.dll");
  ASSERT_TRUE(headers.has_value());
  EXPECT_EQ(headers->FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
  EXPECT_NE(headers->FileHeader.Characteristics & IMAGE_FILE_DLL, 0);
  // It exports what the program looks up.
  HMODULE loader = LoadLibraryExW((test::executable_folder() / L"WebView2Loader.dll").c_str(), nullptr,
                                  LOAD_LIBRARY_SEARCH_SYSTEM32);
  ASSERT_NE(loader, nullptr);
  // The lookup needs a real load; a file mapped only as data has no functions to find.
  EXPECT_NE(GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions"), nullptr);
  EXPECT_NE(GetProcAddress(loader, "GetAvailableCoreWebView2BrowserVersionString"), nullptr);
  FreeLibrary(loader);
}

}  // namespace
}  // namespace kelo
