// --report FILE: one complete JSON record per reset, on disk as soon as the
// reset ends, appended to what earlier runs wrote.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/report/report_file.h"
#include "cli/report/reset_record.h"
#include "tests/support/temp_folder.h"

namespace kelo::cli {
namespace {

using device::ReadBack;
using std::chrono::milliseconds;

const ConnectedController kLumo{"/dev/ttyACM0", "KV-000001", false, device::DeviceType::Lumo, "1-4.2"};

std::vector<nlohmann::json> records_in(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<nlohmann::json> records;
  for (std::string line; std::getline(in, line);) records.push_back(nlohmann::json::parse(line));
  return records;
}

struct VerifiedCase {
  const char* name;
  ResetOutcome outcome;
  const char* verified;  // as JSON
};

class Verified : public testing::TestWithParam<VerifiedCase> {};

TEST_P(Verified, SaysWhetherBothImagesWereReadBack) {
  EXPECT_EQ(verified_json(GetParam().outcome), GetParam().verified);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Verified,
    testing::Values(
        VerifiedCase{"BothReadBack",
                     {ResetResult::Done,
                      ResetStep::ProgramImage,
                      {},
                      {},
                      {},
                      {ReadBack::Verified, ReadBack::Verified}},
                     "true"},
        VerifiedCase{"ProgramNotAllowed",
                     {ResetResult::Done,
                      ResetStep::ProgramImage,
                      {},
                      {},
                      {},
                      {ReadBack::Verified, ReadBack::NotAllowed}},
                     R"("upload-not-allowed")"},
        VerifiedCase{"PlainDfu",
                     {ResetResult::Done,
                      ResetStep::ProgramImage,
                      {},
                      {},
                      {},
                      {ReadBack::PlainDfu, ReadBack::PlainDfu}},
                     R"("plain-dfu")"},
        VerifiedCase{
            "ProgramNeverWritten",
            {ResetResult::Failed, ResetStep::StatusReports, {}, {}, {}, {ReadBack::Verified, std::nullopt}},
            "false"},
        VerifiedCase{
            "ReadBackDiffered",
            {ResetResult::Failed, ResetStep::SetupImage, device::DeviceError::UploadError, {}, {}, {}},
            "false"},
        VerifiedCase{"InterruptedAfterBoth",
                     {ResetResult::Interrupted,
                      ResetStep::ProgramImage,
                      {},
                      {},
                      {},
                      {ReadBack::Verified, ReadBack::Verified}},
                     "false"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportFile, EachRecordIsOnDiskWhenItsResetEnds) {
  test::TempFolder folder;
  const auto path = folder.write("line.jsonl", "{\"earlier\":true}\n");
  std::vector<std::string> lost;
  int tick = 0;
  const auto clock = [&tick] {
    using namespace std::chrono;
    return sys_days{2026y / December / 20} + seconds(tick++);
  };
  auto report = ReportFile::open(
      path, {std::string(64, 'a'), std::string(64, 'b')},
      [&](const std::string& text) { lost.push_back(text); }, clock);
  ASSERT_TRUE(report) << report.error();

  (*report)->reset_started("/dev/ttyACM0", kLumo);
  (*report)->reset_started("/dev/ttyACM1",
                           {"/dev/ttyACM1", "-", true, device::DeviceType::Unknown, std::nullopt});
  (*report)->finished("/dev/ttyACM0", {ResetResult::Done,
                                       ResetStep::ProgramImage,
                                       {},
                                       {},
                                       milliseconds{16200},
                                       {ReadBack::Verified, ReadBack::Verified}});
  // Read while the file is still open, as after a crash.
  auto records = records_in(path);
  ASSERT_EQ(records.size(), 2U);
  EXPECT_EQ(records[0], nlohmann::json::parse(R"({"earlier":true})"));
  EXPECT_EQ(records[1], nlohmann::json::parse(R"({
    "serial": "KV-000001", "model": "Kelo Lumo", "usbPath": "1-4.2", "port": "/dev/ttyACM0",
    "started": "2026-12-20T00:00:00.000Z", "finished": "2026-12-20T00:00:02.000Z",
    "result": "done", "error": null, "step": "program-image", "cause": null, "verified": true,
    "setupSha256": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
    "programSha256": "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", "seconds": 16.2})"));

  (*report)->finished("/dev/ttyACM1", {ResetResult::Interrupted, ResetStep::BootMode, {}, {}, {}, {}});
  (*report)->finished("/dev/ttyACM1", {});  // no reset of its own any more: nothing recorded
  records = records_in(path);
  ASSERT_EQ(records.size(), 3U);
  EXPECT_EQ(records[2]["result"], "failed");
  EXPECT_EQ(records[2]["cause"], "interrupted in boot mode");
  EXPECT_EQ(records[2]["usbPath"], nullptr);
  EXPECT_EQ(records[2]["verified"], false);
  EXPECT_TRUE(lost.empty());
  EXPECT_FALSE((*report)->lost_any());
}

TEST(ReportFile, AFolderThatCannotBeWrittenIsRefusedAtOnce) {
  test::TempFolder folder;
  const auto report = ReportFile::open(folder.path() / "missing" / "line.jsonl", {}, {});
  ASSERT_FALSE(report);
  EXPECT_NE(report.error().find("line.jsonl"), std::string::npos) << report.error();
}

TEST(ReportFile, DigestsComeFromTheListBesideTheImages) {
  test::TempFolder folder;
  folder.write("firmware/SHA256SUMS",
               std::string(64, '1') + "  setup.bin\n" + std::string(64, '2') + "  program.bin\n");
  const auto digests = listed_image_digests(folder.path());
  EXPECT_EQ(digests.setup, std::string(64, '1'));
  EXPECT_EQ(digests.program, std::string(64, '2'));
  folder.write("firmware/SHA256SUMS", "not a list\n");
  EXPECT_FALSE(listed_image_digests(folder.path()).setup);
}

}  // namespace
}  // namespace kelo::cli
