#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/drivers/windows/windows_driver_operations.h"
#include "tests/support/temp_folder.h"
#include "tests/windows/support/open_handles.h"
#include "tests/windows/support/windows_test_paths.h"

namespace kelo {
namespace {

using testing::EndsWith;

// A fake pnputil.exe in a folder of its own, with the answer it gives.
class FakePnputil {
 public:
  FakePnputil() { std::filesystem::copy_file(test::fake_program(L"pnputil.exe"), program()); }
  std::filesystem::path program() const { return folder_.path() / L"pnputil.exe"; }
  // Must be called before the check runs. A later call overwrites all three files, so nothing of
  // an earlier answer stays.
  void answer(std::string_view standard_output, std::string_view standard_error = {},
              int exit_code = 0) const {
    folder_.write(L"stdout.bin", standard_output);
    folder_.write(L"stderr.bin", standard_error);
    folder_.write(L"exit-code.txt", std::to_string(exit_code));
  }

 private:
  test::TempFolder folder_;
};

// The check needs no local data folder, so the setup answers that there is none.
std::expected<bool, std::string> check_with(const std::filesystem::path& pnputil) {
  host::WindowsDriverSetup setup;
  setup.pnputil = pnputil;
  setup.local_app_data = [] { return std::nullopt; };
  return host::WindowsDriverOperations(std::move(setup)).check_drivers();
}

struct ListingCase {
  // Also becomes the test's name, so it must be unique in the table and hold only letters, digits
  // and underscores.
  const char* what;
  std::string standard_output;
  std::string standard_error;
  int exit_code;
  std::expected<bool, std::string> result;
  friend void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.what; }
};

class DriverCheck : public testing::TestWithParam<ListingCase> {};

TEST_P(DriverCheck, AsksPnputilAndLooksForTheDriverFile) {
  const auto& c = GetParam();
  FakePnputil pnputil;
  pnputil.answer(c.standard_output, c.standard_error, c.exit_code);
  EXPECT_EQ(check_with(pnputil.program()), c.result);
}

// The E9 byte followed by "q" is not valid UTF-8, so the driver must be found without the output
// being decodable.
const std::string kListed =
    "Microsoft PnP Utility\r\n\r\nPublished Name:     oem7.inf\r\nOriginal Name:      mimsy.inf\r\n"
    "Provider Name:      KELO \xE9quipement\r\n";  // a Latin-1 byte, as some consoles write

// Exit code 256 has a low byte of 0, so a check that kept only eight bits would take it for
// success. The long case writes 1,048,576 bytes to each stream: reading one to its end before the
// other would leave both processes waiting.
INSTANTIATE_TEST_SUITE_P(
    Table, DriverCheck,
    testing::Values(
        ListingCase{"listed", kListed, "", 0, true},
        ListingCase{"capitals", "Original Name:      MIMSY.INF\r\n", "", 0, true},
        ListingCase{"absent", "Original Name:      fakepad.inf\r\n", "", 0, false},
        ListingCase{"only_on_standard_error", "Original Name: fakepad.inf\r\n", "mimsy.inf\r\n", 0, false},
        ListingCase{"exit_code_1", kListed, "", 1, std::unexpected(std::string("pnputil error"))},
        ListingCase{"exit_code_256", kListed, "", 256, std::unexpected(std::string("pnputil error"))},
        // Far more than a pipe holds, on both streams, standard error first.
        ListingCase{"long_output_on_both_streams", std::string(1 << 20, 'x') + "mimsy.inf",
                    std::string(1 << 20, 'e'), 0, true}),
    [](const testing::TestParamInfo<ListingCase>& info) { return std::string(info.param.what); });

TEST(DriverCheckFailure, APnputilThatCannotStartGivesTheSystemsText) {
  test::TempFolder empty;
  auto result = check_with(empty.path() / L"pnputil.exe");
  ASSERT_FALSE(result);
  EXPECT_THAT(result.error(), EndsWith("(os error 2)"));  // ERROR_FILE_NOT_FOUND
  // Some text must stand before the code, not the code alone.
  EXPECT_GT(result.error().size(), std::string("(os error 2)").size());
}

TEST(DriverCheckResources, NoHandleIsLeftOpenOnAnyPath) {
  FakePnputil found, failing;
  found.answer("mimsy.inf", "warning", 0);
  failing.answer("", "", 1);
  test::TempFolder empty;
  // If counting answered 0, the limits below would hold whatever was left open.
  ASSERT_GT(test::open_handle_count(), 0);
  // Five calls are counted after a first one, so one handle lost per call would show as 5, well
  // above 1.
  EXPECT_LE(test::handles_left_by([&] { (void)check_with(found.program()); }), 1);
  EXPECT_LE(test::handles_left_by([&] { (void)check_with(failing.program()); }), 1);
  EXPECT_LE(test::handles_left_by([&] { (void)check_with(empty.path() / L"pnputil.exe"); }), 1);
}

TEST(DriverCheckSetup, UsesThePnputilOfTheSystemFolder) {
  wchar_t system_folder[MAX_PATH];
  // On success the length leaves out the closing NUL, so it can be used as the string's size.
  const UINT length = GetSystemDirectoryW(system_folder, MAX_PATH);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(host::system_windows_driver_setup().pnputil,
            std::filesystem::path(std::wstring(system_folder, length)) / L"pnputil.exe");
}

}  // namespace
}  // namespace kelo
