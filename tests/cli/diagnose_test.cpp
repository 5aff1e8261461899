// kelo-reset --diagnose on the in-process emulator: what it lists of the
// serial ports and the controllers' USB devices, what it says of a section
// it cannot read, its JSON, and that it opens nothing on the way.
#include "cli/diagnose/diagnose_command.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/drivers/driver_hint.h"
#include "cli/exit_status.h"
#include "cli/output/text_reporter.h"
#include "sim/in_process/test_rig.h"
#include "tests/cli/scripted_terminal.h"
#include "tests/support/captured_file.h"
#include "tests/support/fixed_drivers.h"

namespace kelo::cli {
namespace {

// The platform's facts as a test gives them.
class GivenSystemFacts final : public host::SystemFacts {
 public:
  std::string operating_system() override { return "TestOS 1.0"; }
  // Decides the shape of the report, not only its content: with false the bench's text table has
  // no DRIVER column and the JSON devices carry no "driver" key.
  bool reads_bound_drivers() const override { return drivers_per_node; }
  // Hands back whatever the test put into the bindings field. Left alone, that field is a success
  // holding an empty list, so a test must assign std::unexpected to get the unreadable case.
  std::expected<std::vector<host::UsbDriverBinding>, std::string> bound_drivers() override {
    return bindings;
  }
  bool page_runs_in_web_view2() const override { return web_view2; }
  std::expected<std::optional<std::string>, std::string> web_view2_runtime_version() override {
    return web_view2_version;
  }
  std::optional<std::filesystem::path> run_log_folder() override { return log_folder; }

  bool drivers_per_node = false;  // as Windows: bound_drivers() answers
  std::expected<std::vector<host::UsbDriverBinding>, std::string> bindings;
  bool web_view2 = false;
  // Two levels of absence: an empty optional means the lookup worked and found no runtime, while
  // std::unexpected means the lookup itself failed. The report words the two differently, so keep
  // them apart. The default is the first.
  std::expected<std::optional<std::string>, std::string> web_view2_version = std::nullopt;
  std::optional<std::filesystem::path> log_folder = "/home/tech/.local/state/kelo-factory-reset/logs";
};

// Driver operations whose check fails.
class FailingDriverCheck final : public host::DriverOperations {
 public:
  // The text is quoted by the report, after "Driver check: cannot be run: " in the text form and
  // under errors.driverCheck in the JSON.
  std::expected<bool, std::string> check_drivers() override {
    return std::unexpected(std::string("pnputil error"));
  }
  std::expected<void, std::string> run_driver_installer() override { return {}; }
};

// A bench: a controller in normal mode, one in its boot loader (with a
// serial number that carries an escape sequence), a USB serial adapter and
// a port on the mainboard.
struct DiagnoseBench {
  // The order of the calls matters. The normal controller becomes rig.controller(0) and the boot
  // loader one rig.controller(1), and the expected reports put them on USB paths 1-1 and 1-2,
  // which is why the adapter below is given 1-3.
  DiagnoseBench() {
    sim::ControllerConfig normal;
    normal.port_name = "/dev/ttyACM0";
    normal.serial_number = "KV-000001";
    rig.add_controller(normal);
    sim::ControllerConfig boot;
    boot.power_up = sim::PowerUp::BootLoader;
    boot.boot_port_name = "/dev/ttyACM1";
    // The hex escape stops at the bracket, which is no hex digit, so the string is 3F, one ESC
    // byte, then [2J, the sequence that clears a terminal. The text report must replace the ESC;
    // the JSON report must keep it.
    boot.boot_serial_number = "3F\x1b[2J";
    rig.add_controller(boot);
    rig.emulator.add_other_port({"/dev/ttyUSB0", true, 0x0403, 0x6001, "A50285BI", "1-3"});
    // A port that is not on USB. Its zero ids must not be printed as 0000: the text shows a dash
    // in those columns and the JSON shows null.
    rig.emulator.add_other_port({"/dev/ttyS0", false, 0, 0, std::nullopt, std::nullopt});
  }

  // Change rig and facts before calling this, since the report is written during the call. It
  // leaves the exit status in the status field and returns the text captured in output; the
  // drivers are an argument so that a test can swap them without touching the bench.
  std::string diagnose(bool json, host::DriverOperations& drivers) {
    DiagnosisSources sources{rig.serial, rig.usb, drivers, facts};
    status = print_diagnosis(json, sources, output.file());
    return output.text();
  }
  std::string diagnose(bool json = false) { return diagnose(json, installed); }

  sim::TestRig rig;
  GivenSystemFacts facts;
  test::FixedDrivers installed{true};
  test::CapturedFile output;
  // Stays at -1 until diagnose() has run, so that a forgotten call does not look like a finished
  // one.
  int status = -1;
};

// Inheriting the bench lets the test bodies use rig, facts and output directly. The parameterized
// tests below create a DiagnoseBench of their own instead, because their arrange functions need
// one to be passed in.
class DiagnoseTest : public testing::Test, protected DiagnoseBench {};

// An empty service means that the device node exists but has no driver bound, which the table
// prints as "none". The instance name is the same in every binding, so tests cannot use it to tell
// two of them apart.
host::UsbDriverBinding node_binding(std::uint16_t pid, std::optional<std::string> path,
                                    std::optional<std::string> service) {
  return {0x2341, pid, std::move(path), "USB\\VID_2341&PID_XXXX\\1", std::move(service)};
}

TEST_F(DiagnoseTest, ListsEveryPortAndTheControllersUsbDevices) {
  EXPECT_EQ(diagnose(),
            "System: TestOS 1.0\n"
            "Serial ports:\n"
            "  PORT          VID   PID   SERIAL     USB PATH  CONTROLLER\n"
            "  /dev/ttyACM0  2341  0064  KV-000001  1-1       normal mode (Lumo)\n"
            "  /dev/ttyACM1  2341  0364  3F\uFFFD[2J     1-2       boot loader\n"
            "  /dev/ttyUSB0  0403  6001  A50285BI   1-3       no\n"
            "  /dev/ttyS0    -     -     -          -         no\n"
            "USB devices with a controller's identity:\n"
            "  USB PATH  VID   PID   MODE\n"
            "  1-1       2341  0064  normal mode (Lumo)\n"
            "  1-2       2341  0364  boot loader\n"
            "Driver check: installed\n"
            "WebView2 Runtime: not used here: the window's page runs in WebKitGTK\n"
            "Run logs: /home/tech/.local/state/kelo-factory-reset/logs\n");
  EXPECT_EQ(status, kExitDone);
}

// Runs both output forms, then looks at the simulated controllers' own logs rather than at the
// report. A diagnosis must not disturb a controller that something else may be using, so neither
// an open nor a single request is accepted. The loop covers the two controllers of the bench.
TEST_F(DiagnoseTest, OpensNoPortAndNoDevice) {
  diagnose();
  diagnose(true);
  for (std::size_t i = 0; i < 2; ++i) {
    const auto log = rig.controller(i).log();
    EXPECT_TRUE(log.serial_opens.empty()) << i;
    EXPECT_EQ(log.usb_opens, 0u) << i;
    EXPECT_TRUE(log.requests.empty()) << i;
  }
  EXPECT_TRUE(rig.all_released());
}

// One part of the report given otherwise: each says what it saw there and
// the report goes on.
enum class DriverAnswer : std::uint8_t { Installed, Missing, CheckFails };

// One row of the table of cases: arrange changes the bench before the diagnosis runs. The driver
// answer is a separate field because the driver operations are passed to diagnose() and are not
// part of what arrange can replace.
struct SectionCase {
  const char* name;
  std::function<void(DiagnoseBench&)> arrange;
  std::vector<std::string> lines;  // each somewhere in the report
  DriverAnswer drivers = DriverAnswer::Installed;
};

class DiagnoseSections : public testing::TestWithParam<SectionCase> {};

TEST_P(DiagnoseSections, SaysWhatItSawAndStillPrintsTheRest) {
  DiagnoseBench bench;
  GetParam().arrange(bench);
  test::FixedDrivers missing{false};
  FailingDriverCheck failing;
  host::DriverOperations* drivers = &bench.installed;
  if (GetParam().drivers == DriverAnswer::Missing) drivers = &missing;
  if (GetParam().drivers == DriverAnswer::CheckFails) drivers = &failing;
  const std::string report = bench.diagnose(false, *drivers);
  for (const auto& line : GetParam().lines) {
    // The added line end pins where the line stops, so "Driver check: missing" does not match a
    // line that goes on after that word. The start is not pinned, which is why the expected lines
    // spell out their leading spaces.
    EXPECT_NE(report.find(line + "\n"), std::string::npos) << line << "\n--- report\n" << report;
  }
  // These hold for every case: the first and the last section are there whatever failed between
  // them, and a section that cannot be read does not change the exit status.
  EXPECT_TRUE(report.starts_with("System: TestOS 1.0\n")) << report;
  EXPECT_NE(report.find("\nRun logs: "), std::string::npos) << report;
  EXPECT_EQ(bench.status, kExitDone);
  EXPECT_TRUE(bench.rig.all_released());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DiagnoseSections,
    testing::Values(
        SectionCase{
            "SerialListingFails",
            [](DiagnoseBench& bench) { bench.rig.serial.fail_listings(true); },
            {"Serial ports: cannot be listed: input/output error", "  1-2       2341  0364  boot loader"}},
        SectionCase{"UsbListingFails",
                    [](DiagnoseBench& bench) { bench.rig.usb.fail_contexts(true); },
                    {"USB devices: cannot be listed: other error",
                     "  /dev/ttyACM0  2341  0064  KV-000001  1-1       normal mode (Lumo)"}},
        SectionCase{"NothingConnected",
                    [](DiagnoseBench& bench) {
                      // Both have to go for the USB section to shrink to its one sentence. The
                      // adapter and the mainboard port stay connected, which shows that they do
                      // not count as controllers.
                      bench.rig.controller(0).unplug();
                      bench.rig.controller(1).unplug();
                    },
                    {"USB devices: none with a controller's identity"}},
        SectionCase{"DriverCheckFails",
                    [](DiagnoseBench&) {},
                    {"Driver check: cannot be run: pnputil error"},
                    DriverAnswer::CheckFails},
        SectionCase{"DriverMissing", [](DiagnoseBench&) {}, {"Driver check: missing"}, DriverAnswer::Missing},
        SectionCase{"BoundDrivers",
                    [](DiagnoseBench& bench) {
                      // Needed besides the bindings, because the flag is false by default and the
                      // DRIVER column depends on it. The two bindings cover both outcomes: no
                      // service gives "none", a service gives its name.
                      bench.facts.drivers_per_node = true;
                      bench.facts.bindings = std::vector<host::UsbDriverBinding>{
                          node_binding(0x0064, "1-1", std::nullopt), node_binding(0x0364, "1-2", "WinUSB")};
                    },
                    {"  USB PATH  VID   PID   MODE                DRIVER",
                     "  1-1       2341  0064  normal mode (Lumo)  none",
                     "  1-2       2341  0364  boot loader         WinUSB"}},
        SectionCase{"BoundDriversUnreadable",
                    [](DiagnoseBench& bench) {
                      // The platform can read bindings in principle but fails this time: the
                      // column stays, with a question mark in place of the driver, and the cause
                      // follows on a line of its own.
                      bench.facts.drivers_per_node = true;
                      bench.facts.bindings = std::unexpected(std::string("SetupDiGetClassDevs: denied"));
                    },
                    {"  1-2       2341  0364  boot loader         ?",
                     "Bound drivers: cannot be read: SetupDiGetClassDevs: denied"}},
        SectionCase{"WebView2Installed",
                    [](DiagnoseBench& bench) {
                      // Without this flag the report says that the runtime is not used here and
                      // never shows the version. The case after this one sets only the flag and so
                      // meets the default, a runtime that is not installed.
                      bench.facts.web_view2 = true;
                      bench.facts.web_view2_version = "120.0.2210.91";
                    },
                    {"WebView2 Runtime: 120.0.2210.91"}},
        SectionCase{"WebView2Missing",
                    [](DiagnoseBench& bench) { bench.facts.web_view2 = true; },
                    {"WebView2 Runtime: not installed (the window needs it: "
                     "https://developer.microsoft.com/microsoft-edge/webview2/)"}},
        SectionCase{"WebView2Unreadable",
                    [](DiagnoseBench& bench) {
                      // A failed lookup must not be reported as a missing runtime, which would
                      // send the person off to install something that may already be there.
                      bench.facts.web_view2 = true;
                      bench.facts.web_view2_version = std::unexpected(std::string("HKLM: access denied"));
                    },
                    {"WebView2 Runtime: cannot be read: HKLM: access denied"}},
        SectionCase{"NoLogFolder",
                    [](DiagnoseBench& bench) { bench.facts.log_folder.reset(); },
                    {"Run logs: none (the system names no folder for them)"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiagnoseTest, MissingDriverComesWithTheHint) {
  test::FixedDrivers missing{false};
  const std::string report = diagnose(false, missing);
  const std::string hint = driver_installation_hint();
  ASSERT_FALSE(hint.empty());
  // The hint may have several lines, and only the first is checked, indented by two spaces under
  // the result. If it has no line end, find() returns npos and substr() yields the whole hint.
  const auto first_line = hint.substr(0, hint.find('\n'));
  EXPECT_NE(report.find("Driver check: missing\n  " + first_line + "\n"), std::string::npos) << report;
}

// Only the boot loader controller gets a binding, so one report shows both forms of the driver
// field: null for 0064 and "WinUSB" for 0364.
TEST_F(DiagnoseTest, JsonIsOneObjectWithEverySection) {
  facts.drivers_per_node = true;
  facts.bindings = std::vector<host::UsbDriverBinding>{node_binding(0x0364, "1-2", "WinUSB")};
  facts.web_view2 = true;
  facts.web_view2_version = "120.0.2210.91";
  const std::string text = diagnose(true);
  // The first line end must also be the last character, so the object is on a single line that is
  // properly ended. Indented JSON would fail here.
  ASSERT_EQ(text.find('\n'), text.size() - 1) << "one line: " << text;
  const auto report = nlohmann::json::parse(text);
  EXPECT_EQ(report["system"], "TestOS 1.0");
  ASSERT_EQ(report["serialPorts"].size(), 4u);
  // Parsed values are compared, so key order and spacing do not matter, but types do: the ids are
  // strings of four hex digits, "0064" and not the number 100.
  EXPECT_EQ(report["serialPorts"][0], nlohmann::json::parse(R"({"port":"/dev/ttyACM0","vid":"2341",
      "pid":"0064","serial":"KV-000001","usbPath":"1-1","controller":{"mode":"normal","type":"Lumo"}})"));
  EXPECT_EQ(report["serialPorts"][1]["controller"],
            nlohmann::json::parse(R"({"mode":"boot","type":"Unknown"})"));
  EXPECT_EQ(report["serialPorts"][1]["serial"], "3F\x1b[2J");  // as the device gave it, escaped by JSON
  EXPECT_EQ(report["serialPorts"][2]["controller"], nullptr);
  // Fields that do not apply are written as null and not left out, so a reader finds the same keys
  // on every port.
  EXPECT_EQ(report["serialPorts"][3], nlohmann::json::parse(R"({"port":"/dev/ttyS0","vid":null,"pid":null,
      "serial":null,"usbPath":null,"controller":null})"));
  EXPECT_EQ(report["usbDevices"], nlohmann::json::parse(R"([
      {"usbPath":"1-1","vid":"2341","pid":"0064","mode":"normal","type":"Lumo","driver":null},
      {"usbPath":"1-2","vid":"2341","pid":"0364","mode":"boot","type":"Unknown","driver":"WinUSB"}])"));
  EXPECT_EQ(report["unreadableUsbDevices"], 0);
  EXPECT_EQ(report["driverCheck"], nlohmann::json::parse(R"({"installed":true,"hint":null})"));
  EXPECT_EQ(report["pageEngine"], "WebView2");
  EXPECT_EQ(report["webView2Runtime"],
            nlohmann::json::parse(R"({"installed":true,"version":"120.0.2210.91"})"));
  EXPECT_EQ(report["logFolder"], "/home/tech/.local/state/kelo-factory-reset/logs");
  // With nothing unreadable this is an empty object, neither null nor absent.
  EXPECT_EQ(report["errors"], nlohmann::json::object());
  EXPECT_EQ(status, kExitDone);
}

TEST_F(DiagnoseTest, JsonOfUnreadableSectionsNamesTheirCauses) {
  rig.serial.fail_listings(true);
  rig.usb.fail_contexts(true);
  FailingDriverCheck failing;
  facts.web_view2 = true;
  facts.web_view2_version = std::unexpected(std::string("HKLM: access denied"));
  const auto report = nlohmann::json::parse(diagnose(true, failing));
  // A null section does not explain itself: webView2Runtime is also null where WebView2 is not
  // used, as the next test shows. The errors object tells the cases apart, with one key for each
  // section that failed and its cause as the value.
  EXPECT_EQ(report["serialPorts"], nullptr);
  EXPECT_EQ(report["usbDevices"], nullptr);
  // Null here stands for unknown; false would claim that the driver is missing.
  EXPECT_EQ(report["driverCheck"], nlohmann::json::parse(R"({"installed":null,"hint":null})"));
  EXPECT_EQ(report["webView2Runtime"], nullptr);
  EXPECT_EQ(report["errors"], nlohmann::json::parse(R"({"serialPorts":"input/output error",
      "usbDevices":"other error","driverCheck":"pnputil error","webView2Runtime":"HKLM: access denied"})"));
  EXPECT_EQ(status, kExitDone);
}

TEST_F(DiagnoseTest, JsonWithoutWebView2OrDriversPerNode) {
  test::FixedDrivers missing{false};
  facts.log_folder.reset();
  const auto report = nlohmann::json::parse(diagnose(true, missing));
  // The key is absent when the platform cannot tell drivers per device. A null, as in the full
  // report above, means that it can tell and found none.
  EXPECT_FALSE(report["usbDevices"][0].contains("driver"));
  EXPECT_EQ(report["driverCheck"]["installed"], false);
  EXPECT_EQ(report["driverCheck"]["hint"], driver_installation_hint());
  EXPECT_EQ(report["pageEngine"], "WebKitGTK");
  EXPECT_EQ(report["webView2Runtime"], nullptr);
  EXPECT_EQ(report["logFolder"], nullptr);
}

// The command line reaches the diagnosis, with the platform's own facts.
TEST_F(DiagnoseTest, RunCommandDiagnosesForDiagnose) {
  TextReporter reporter(output.file(), false);
  test::ScriptedTerminal terminal;
  // The facts of the bench are not part of this context, so the test cannot know the system's name
  // and checks only the start of that line. The empty fourth field is where a firmware folder
  // would go; the diagnosis has to finish without one.
  CommandContext context{{rig.serial, rig.usb, rig.clock, {}}, installed, terminal, reporter, output.file()};
  EXPECT_EQ(run_command({.diagnose = true}, context), kExitDone);
  const std::string report = output.text();
  EXPECT_TRUE(report.starts_with("System: ")) << report;
  EXPECT_NE(report.find("  /dev/ttyACM1  2341  0364"), std::string::npos) << report;
  EXPECT_TRUE(rig.controller(0).log().serial_opens.empty());
}

}  // namespace
}  // namespace kelo::cli
