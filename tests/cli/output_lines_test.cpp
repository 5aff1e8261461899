/*
 * Pins the exact wording of the text lines and the content of the JSON lines that describe
 * controllers, steps and results. Most checks are tables of cases, each pairing a line from one
 * formatting function with what it should be; the aligned tables, the totals and the sort order
 * have tests of their own. Two fixed controllers, one in normal mode and one in boot mode with no
 * USB path, feed many of the cases. No reset is run: the outcomes are written out by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "cli/output/json_lines.h"
#include "cli/output/text_lines.h"

namespace kelo::cli {
namespace {

using device::DeviceError;
using device::InstallStatus;
using std::chrono::milliseconds;

const ConnectedController kNormal{"/dev/ttyACM0", "KELO-0001", false, device::DeviceType::Lumo, "1-1"};
// The sample with the gaps. The missing path reads "?" in text and null in JSON, while the dash is
// an ordinary serial string and is passed through in both. The Unknown type is left out of the
// one-line form but written in the table and the JSON.
const ConnectedController kBoot{"/dev/ttyACM3", "-", true, device::DeviceType::Unknown, std::nullopt};

// The line is already formatted when the case is built, so the function under test runs while
// GoogleTest sets up the parameters, before any test body; the body only compares strings.
struct TextCase {
  std::string line;
  std::string expected;
};

class TextLines : public testing::TestWithParam<TextCase> {};

// The first argument of most functions is a port that goes before the line; an empty one adds
// neither name nor colon. A failure shows its cause in brackets after an error code, but straight
// after the colon when there is no code.
TEST_P(TextLines, ReadAsWritten) { EXPECT_EQ(GetParam().line, GetParam().expected); }

// Progress is cut, not rounded: 0.999 over 10 cells fills 9 and reads 99%, so 100% does not show
// up early. Values above 1 are capped, so 1.7 over 4 cells fills all 4 and reads 100%. Times have
// one decimal: 14250 ms reads 14.2 s and 61049 ms reads 61.0 s.
INSTANTIATE_TEST_SUITE_P(
    Lines, TextLines,
    testing::Values(
        TextCase{controller_line(kNormal), "/dev/ttyACM0  serial KELO-0001  normal mode  Lumo  USB 1-1"},
        TextCase{controller_line(kBoot), "/dev/ttyACM3  serial -  boot mode  USB ?"},
        TextCase{step_line("", ResetStep::SetupImage, "done"), "[setup image] done"},
        TextCase{step_line("/dev/ttyACM2", ResetStep::ManualBootMode, "..."),
                 "/dev/ttyACM2: [boot mode by hand] ..."},
        TextCase{status_line("", InstallStatus::MemoryInitStart), "[status reports] MemoryInitStart"},
        TextCase{outcome_line("", {ResetResult::Done, ResetStep::ProgramImage, {}, {}, milliseconds{14250}}),
                 "reset done in 14.2 s"},
        TextCase{outcome_line("", {ResetResult::Failed,
                                   ResetStep::SetupImage,
                                   DeviceError::UploadError,
                                   "the image download failed",
                                   {}}),
                 "reset failed in setup image: UploadError (the image download failed)"},
        TextCase{outcome_line("COM4", {ResetResult::Failed,
                                       ResetStep::StatusReports,
                                       std::nullopt,
                                       "the setup image reported MemoryInitError",
                                       {}}),
                 "COM4: reset failed in status reports: the setup image reported MemoryInitError"},
        TextCase{outcome_line("", {ResetResult::Interrupted, ResetStep::ProgramImage, {}, {}, {}}),
                 "interrupted in program image; every port and USB handle is closed"},
        TextCase{
            outcome_line("", {ResetResult::NoController, ResetStep::Finding, DeviceError::NotFound, {}, {}}),
            "no controller found"},
        TextCase{outcome_line("", {ResetResult::NoController,
                                   ResetStep::Finding,
                                   DeviceError::NotFound,
                                   "no controller on COM7; none is attached",
                                   {}}),
                 "no controller found: no controller on COM7; none is attached"},
        TextCase{attached_text(kNormal), "/dev/ttyACM0 (serial KELO-0001, normal mode, USB 1-1)"},
        TextCase{progress_line("", ResetStep::SetupImage, 0.0, 10), "[setup image] [----------]   0%"},
        TextCase{progress_line("", ResetStep::SetupImage, 0.5, 10), "[setup image] [#####-----]  50%"},
        TextCase{progress_line("", ResetStep::ProgramImage, 0.999, 10), "[program image] [#########-]  99%"},
        TextCase{progress_line("", ResetStep::ProgramImage, 1.7, 4), "[program image] [####] 100%"},
        TextCase{seconds_text(milliseconds{0}), "0.0 s"},
        TextCase{seconds_text(milliseconds{61049}), "61.0 s"}));

TEST(SummaryTable, OneAlignedRowPerReset) {
  const std::vector<ResetSummary> resets{
      {kNormal, {ResetResult::Done, ResetStep::ProgramImage, {}, {}, milliseconds{12300}}},
      {kBoot, {ResetResult::Failed, ResetStep::SetupImage, DeviceError::UsbError, {}, milliseconds{8000}}},
      {{"/dev/ttyACM4", "KELO-3", false, device::DeviceType::Vanta, "1-3"},
       {ResetResult::Interrupted, ResetStep::BootMode, {}, {}, milliseconds{900}}}};
  // Rows keep the order they were given in; the table does not sort by path. Each column is as
  // wide as its longest cell, here "failed: UsbError" with 16 characters, plus two spaces, and the
  // last column gets no padding. Only a failure adds its error code to the result.
  EXPECT_EQ(summary_table(resets), (std::vector<std::string>{
                                       "USB PATH  PORT          SERIAL     RESULT            TIME",
                                       "1-1       /dev/ttyACM0  KELO-0001  done              12.3 s",
                                       "?         /dev/ttyACM3  -          failed: UsbError  8.0 s",
                                       "1-3       /dev/ttyACM4  KELO-3     interrupted       0.9 s",
                                   }));
}

// Counts appear in a fixed order, whatever order the resets came in: failed, done, done gives "2
// done, 1 failed". An empty list ends after the word reset, with no colon, and exactly one reset
// takes the singular.
TEST(SummaryTable, TotalsNameOnlyTheResultsThatOccur) {
  const ResetSummary done{kNormal, {ResetResult::Done, ResetStep::ProgramImage, {}, {}, {}, {}}};
  const ResetSummary failed{kBoot, {ResetResult::Failed, ResetStep::SetupImage, {}, {}, {}, {}}};
  EXPECT_EQ(totals_line({}), "0 controllers reset");
  EXPECT_EQ(totals_line({done}), "1 controller reset: 1 done");
  EXPECT_EQ(totals_line({failed, done, done}), "3 controllers reset: 2 done, 1 failed");
}

TEST(SlotOrder, ByUsbPathWithItsNumbersAsNumbers) {
  // Controllers share the port "p" unless one is given, so among those with a path the port cannot
  // decide the order.
  const auto at = [](std::optional<std::string> path, std::string port = "p") {
    return ConnectedController{std::move(port), "-", false, device::DeviceType::Lumo, std::move(path)};
  };
  // Compared as text, 1-10 would come before 1-2 and 1-2.10 before 1-2.9; as numbers, 2 is less
  // than 10 and 9 less than 10. A path comes before the longer ones that continue it, so 1-2
  // precedes 1-2.9. Controllers without a path go last, ordered by port.
  std::vector<ConnectedController> bench{at(std::nullopt, "/dev/ttyACM9"),
                                         at("1-10"),
                                         at("1-2.10"),
                                         at(std::nullopt, "/dev/ttyACM1"),
                                         at("1-2.9"),
                                         at("1-2"),
                                         at("1-02")};
  // A stable sort keeps entries that compare equal in their input order. The numbers in 1-2 and
  // 1-02 are the same, and 1-2 stands first both in the input and in the expected result.
  std::ranges::stable_sort(bench, in_slot_order);
  std::vector<std::string> order;
  // Entries without a path are told apart by their port.
  for (const auto& controller : bench) order.push_back(controller.usb_path.value_or(controller.port));
  EXPECT_EQ(order, (std::vector<std::string>{"1-2", "1-02", "1-2.9", "1-2.10", "1-10", "/dev/ttyACM1",
                                             "/dev/ttyACM9"}));
}

TEST(ControllerTable, ModesAndPaths) {
  EXPECT_EQ(controller_table({kNormal, kBoot}), (std::vector<std::string>{
                                                    "PORT          SERIAL     MODE    TYPE     USB PATH",
                                                    "/dev/ttyACM0  KELO-0001  normal  Lumo     1-1",
                                                    "/dev/ttyACM3  -          boot    Unknown  ?",
                                                }));
}

struct JsonCase {
  std::string line;
  const char* expected;
};

class JsonLines : public testing::TestWithParam<JsonCase> {};

// The comparison with the expected object ignores key order. The last check parses the line and
// writes it again without spaces; it needs ordered_json, because the plain type sorts its keys and
// would give a different string for a correct line.
TEST_P(JsonLines, OneCompactObject) {
  EXPECT_EQ(GetParam().line.find('\n'), std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(GetParam().line), nlohmann::json::parse(GetParam().expected));
  EXPECT_EQ(GetParam().line, nlohmann::ordered_json::parse(GetParam().line).dump());
}

// An empty address leaves out port and usbPath, but a port without a path writes usbPath as null.
// Numbers are rounded: 0.4567 becomes 0.46 and 14260 ms becomes 14.3. Results always carry error
// and cause, null if there is none, and the totals list every result even at zero, unlike the text
// line.
INSTANTIATE_TEST_SUITE_P(
    Lines, JsonLines,
    testing::Values(
        JsonCase{json_step({}, ResetStep::SetupImage, "started"),
                 R"({"step":"setup-image","status":"started"})"},
        JsonCase{json_step({"COM3", "1-4"}, ResetStep::BootMode, "done"),
                 R"({"port":"COM3","usbPath":"1-4","step":"boot-mode","status":"done"})"},
        JsonCase{json_note({"COM3", std::nullopt}, "n"), R"({"port":"COM3","usbPath":null,"note":"n"})"},
        JsonCase{json_progress({}, ResetStep::ProgramImage, 0.4567),
                 R"({"step":"program-image","status":"running","progress":0.46})"},
        JsonCase{json_status_report({}, InstallStatus::CryptochipInitSuccess),
                 R"({"step":"status-reports","status":"report","report":"CryptochipInitSuccess"})"},
        JsonCase{json_user_action({}, "press it"), R"({"status":"waiting-for-user","request":"press it"})"},
        JsonCase{json_result({}, {ResetResult::Done, ResetStep::ProgramImage, {}, {}, milliseconds{14260}}),
                 R"({"result":"done","step":"program-image","error":null,"cause":null,"seconds":14.3})"},
        JsonCase{
            json_result({"COM9", "2-1.3"},
                        {ResetResult::Failed, ResetStep::SetupImage, DeviceError::FileNotFound,
                         "firmware/setup.bin could not be read", milliseconds{100}}),
            R"({"port":"COM9","usbPath":"2-1.3","result":"failed","step":"setup-image","error":"FileNotFound",)"
            R"("cause":"firmware/setup.bin could not be read","seconds":0.1})"},
        JsonCase{json_controllers({kBoot}),
                 R"({"controllers":[{"port":"/dev/ttyACM3","serial":"-","mode":"boot","type":"Unknown",)"
                 R"("usbPath":null}]})"},
        JsonCase{
            json_summary({{kNormal, {ResetResult::Interrupted, ResetStep::StatusReports, {}, {}, {}}}}),
            R"({"summary":[{"port":"/dev/ttyACM0","usbPath":"1-1","serial":"KELO-0001","result":"interrupted",)"
            R"("step":"status-reports","error":null,"cause":null,"seconds":0.0}],)"
            R"("totals":{"done":0,"failed":0,"interrupted":1,"no-controller":0}})"}));

}  // namespace
}  // namespace kelo::cli
