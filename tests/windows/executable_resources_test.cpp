/*
 * Checks what is embedded in the built application: its icons, version record and manifest. The
 * fixture maps the executable as data, so none of its code runs, and lets go of it after each
 * test. Icons and manifest are read through that module handle as raw bytes, while the version
 * record is read from the file by its path. The icon test then walks from the group's directory to
 * the single images by their ids.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/windows/support/windows_test_paths.h"

namespace kelo {
namespace {

using testing::HasSubstr;
using testing::Not;

// The application's resources, read from its executable as data.
class ExecutableResources : public testing::Test {
 protected:
  std::filesystem::path executable = test::executable_folder() / L"kelo-factory-reset.exe";
  HMODULE module = nullptr;

  void SetUp() override {
    // The flags map the file for resource lookups only, without running its entry point. The
    // failed assertion below keeps the test body from running with a null module.
    module = LoadLibraryExW(executable.c_str(), nullptr,
                            LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr) << "cannot read " << executable;
  }
  void TearDown() override {
    // TearDown also runs after SetUp has failed, when there is nothing to free.
    if (module != nullptr) FreeLibrary(module);
  }

  // Gives an empty string for a resource that is not there, so callers see size 0. The bytes are
  // copied and stay valid after the module is freed.
  std::string resource(LPCWSTR type, LPCWSTR name) const {
    HRSRC found = FindResourceW(module, name, type);
    if (found == nullptr) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const auto* bytes = static_cast<const char*>(LockResource(loaded));
    return bytes == nullptr ? std::string() : std::string(bytes, SizeofResource(module, found));
  }

  // Looks in one fixed string table; a value kept under another table reads as empty.
  std::wstring version_string(const std::vector<char>& info, const wchar_t* name) const {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0) return {};
    // The length counts characters with the closing NUL: "2.0.0" has length 6 and gives 5.
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);  // without the NUL
  }
};

#pragma pack(push, 2)
struct IconGroupHeader {
  WORD reserved;
  WORD type;
  WORD count;
};
// Two-byte packing keeps this at 14 bytes, as in the resource; the DWORD would otherwise pad it to
// 16. With the 6-byte header, five entries make 76 bytes.
struct IconGroupEntry {
  BYTE width;  // 0 stands for 256
  BYTE height;
  BYTE colours;
  BYTE reserved;
  WORD planes;
  WORD bit_count;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

// The last argument carries the caller's vector through the C interface. Returning FALSE would end
// the listing at the first name and hide a second group.
BOOL CALLBACK collect_name(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR names) {
  reinterpret_cast<std::vector<LPCWSTR>*>(names)->push_back(name);
  return TRUE;
}

TEST_F(ExecutableResources, OneIconGroupWithFiveSizes) {
  std::vector<LPCWSTR> groups;
  EnumResourceNamesW(module, RT_GROUP_ICON, &collect_name, reinterpret_cast<LONG_PTR>(&groups));
  ASSERT_EQ(groups.size(), 1u);

  const std::string group = resource(RT_GROUP_ICON, groups[0]);
  ASSERT_GE(group.size(), sizeof(IconGroupHeader));
  IconGroupHeader header{};
  std::memcpy(&header, group.data(), sizeof header);
  EXPECT_EQ(header.type, 1);
  // An exact match also keeps the loop below inside the bytes, as the count comes from the file
  // itself.
  ASSERT_EQ(group.size(), sizeof header + header.count * sizeof(IconGroupEntry));
  std::vector<int> sizes;
  for (WORD i = 0; i < header.count; ++i) {
    IconGroupEntry entry{};
    // Copied out because the entries lie 14 bytes apart, which does not suit the alignment of
    // every field.
    std::memcpy(&entry, group.data() + sizeof header + i * sizeof entry, sizeof entry);
    sizes.push_back(entry.width == 0 ? 256 : entry.width);
    EXPECT_EQ(entry.width, entry.height);
    // The entry's id names the image resource. An image that is missing has size 0 and fails
    // against the size stated here.
    EXPECT_EQ(resource(RT_ICON, MAKEINTRESOURCEW(entry.id)).size(), entry.bytes) << "image " << entry.id;
  }
  EXPECT_THAT(sizes, testing::UnorderedElementsAre(16, 32, 48, 64, 256));
}

TEST_F(ExecutableResources, VersionRecordOfRelease200) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(executable.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(executable.c_str(), 0, size, info.data()));

  // Will point into `info`, so it is valid only while that buffer lives.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // The major number is in the high word and the minor one in the low word: 2.0 is 0x00020000.
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 2));  // 2.0
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);              // .0.0
  EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(0, 2));
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  EXPECT_EQ(version_string(info, L"ProductName"), L"KELO Vostrel Factory Reset");
  EXPECT_EQ(version_string(info, L"FileDescription"), L"KELO Vostrel Factory Reset");
  EXPECT_EQ(version_string(info, L"CompanyName"), L"Halvik Quarn");
  EXPECT_EQ(version_string(info, L"FileVersion"), L"2.0.0");
  EXPECT_EQ(version_string(info, L"ProductVersion"), L"2.0.0");
}

TEST_F(ExecutableResources, ManifestWithCommonControls6AndNoElevation) {
  const std::string manifest = resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
  // Stops here on a missing manifest, as the two negative checks below would hold for an empty
  // text.
  ASSERT_FALSE(manifest.empty());
  EXPECT_THAT(manifest, HasSubstr("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""));
  // Compared as text, so even another order of the attributes fails.
  EXPECT_THAT(manifest, HasSubstr("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"));
  EXPECT_THAT(manifest, Not(HasSubstr("requireAdministrator")));
  EXPECT_THAT(manifest, Not(HasSubstr("highestAvailable")));
}

TEST_F(ExecutableResources, ManifestDeclaresPerMonitorDpiAwarenessV2) {
  const std::string manifest = resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
  EXPECT_THAT(manifest, HasSubstr(">PerMonitorV2</dpiAwareness>"));
  // Systems that do not know the newer element above read this one.
  EXPECT_THAT(manifest, HasSubstr(">true/pm</dpiAware>"));
}

}  // namespace
}  // namespace kelo
