#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <sstream>
#include <stdexcept>

#include "host/commands/dispatcher.h"
#include "tests/support/listing_serial_backend.h"
#include "tests/support/no_usb_backend.h"
#include "tests/support/recording_reply.h"

namespace kelo {
namespace {

class ScriptedDrivers final : public host::DriverOperations {
 public:
  std::vector<std::expected<bool, std::string>> checks;  // answers in turn
  // Default-constructed, this holds success, so installing works unless a test assigns an error.
  std::expected<void, std::string> installation;
  int check_calls = 0;
  int installer_runs = 0;

  // Each call takes the next scripted answer. at() throws once the script is used up, so an
  // unexpected extra check shows up as a failure instead of an invented answer.
  std::expected<bool, std::string> check_drivers() override { return checks.at(check_calls++); }
  std::expected<void, std::string> run_driver_installer() override {
    ++installer_runs;
    return installation;
  }
};

class DispatcherTest : public testing::Test {
 protected:
  std::shared_ptr<test::RecordingReply> call(std::string_view name, std::string_view args = "{}") {
    auto reply = std::make_shared<test::RecordingReply>();
    auto parsed = host::parse_json_args(args);
    EXPECT_TRUE(parsed) << args;
    handled = dispatcher.dispatch(name, parsed.value_or(host::JsonArgs{}), reply);
    answered_before_return = reply->answers > 0;
    io.restart();
    io.run();
    return reply;
  }

  asio::io_context io;
  test::ListingSerialBackend serial;
  test::NoUsbBackend usb;
  device::SystemClock clock;
  device::DeviceEvents& events = device::DeviceEvents::none();
  ScriptedDrivers drivers;
  std::optional<std::string> locale = "it-CH";
  std::ostringstream out;
  host::CommandEnvironment env{{serial, usb, clock, {}},  events, drivers,
                               [this] { return locale; }, out,    io.get_executor()};
  host::Dispatcher dispatcher{env};
  bool handled = false;
  bool answered_before_return = false;
};

TEST_F(DispatcherTest, NamesMatchExactly) {
  for (const char* name :
       {"find_devices", "Find_device", "find_device ", "", "FIND_DEVICE", "get-language"}) {
    auto reply = std::make_shared<test::RecordingReply>();
    EXPECT_FALSE(dispatcher.dispatch(name, host::JsonArgs{}, reply)) << name;
    EXPECT_EQ(reply->answers, 0) << name;
  }
  EXPECT_EQ(host::unknown_command_error("find_devices"), R"("Command find_devices not found")");
}

TEST_F(DispatcherTest, FindDeviceRunsAsATaskAndAnswersThePair) {
  serial.ports = {test::usb_port("/dev/ttyACM0", 0x2341, 0x0364, std::nullopt)};
  auto reply = call("find_device", R"({"unused":1})");
  EXPECT_TRUE(handled);
  EXPECT_FALSE(answered_before_return);
  ASSERT_TRUE(reply->resolved);
  EXPECT_EQ(*reply->resolved,
            R"([{"deviceModel":"Kelo","deviceType":"Unknown","serial":"-","status":"Unknown",)"
            R"("version":null,"updatedAt":null},{"portName":"/dev/ttyACM0","isDfu":true,"usbPath":null}])");
  EXPECT_EQ(reply->answers, 1);
}

// With a place, only the controller plugged in there is looked at.
TEST_F(DispatcherTest, FindDeviceAtAPlaceSeesOnlyTheControllerThere) {
  serial.ports = {test::usb_port("/dev/ttyACM0", 0x2341, 0x0364, "B", "1-1"),
                  test::usb_port("/dev/ttyACM2", 0x2341, 0x0064, "N", "1-2")};
  auto reply = call("find_device", R"({"usbPath":"1-2"})");
  ASSERT_TRUE(reply->resolved);
  EXPECT_NE(reply->resolved->find(R"({"portName":"/dev/ttyACM2","isDfu":false,"usbPath":"1-2"})"),
            std::string::npos);
  EXPECT_EQ(call("find_device", R"({"usbPath":"1-3"})")->rejected, R"("NotFound")");
  EXPECT_TRUE(call("find_device", R"({"usbPath":null})")->resolved->find(R"("portName":"/dev/ttyACM0")") !=
              std::string::npos);
  EXPECT_EQ(
      call("find_device", R"({"usbPath":12})")->rejected,
      R"("invalid args `usbPath` for command `find_device`: invalid type: integer `12`, expected a string or null")");
}

TEST_F(DispatcherTest, ListDevicesAnswersEveryControllerInListingOrder) {
  EXPECT_EQ(call("list_devices")->resolved, "[]");
  serial.ports = {test::usb_port("/dev/ttyS0", 0x0403, 0x6001),
                  test::usb_port("/dev/ttyACM0", 0x2341, 0x0364, std::nullopt, "1-1"),
                  test::usb_port("/dev/ttyACM2", 0x35D1, 0x0164, "KV-2", "1-2")};
  EXPECT_EQ(
      call("list_devices")->resolved,
      R"([[{"deviceModel":"Kelo","deviceType":"Unknown","serial":"-","status":"Unknown",)"
      R"("version":null,"updatedAt":null},{"portName":"/dev/ttyACM0","isDfu":true,"usbPath":"1-1"}],)"
      R"([{"deviceModel":"Kelo","deviceType":"Vanta","serial":"KV-2","status":"NotConfigured",)"
      R"("version":null,"updatedAt":null},{"portName":"/dev/ttyACM2","isDfu":false,"usbPath":"1-2"}]])");
}

// The installation commands refuse a malformed place before any device work.
TEST_F(DispatcherTest, InstallationCommandsReadTheirPlaceFirst) {
  for (const char* command : {"install_setup", "install_program"}) {
    auto reply = call(command, R"({"usbPath":["1-1"]})");
    EXPECT_EQ(reply->rejected, nlohmann::json(std::string("invalid args `usbPath` for command `") + command +
                                              "`: invalid type: sequence, expected a string or null")
                                   .dump())
        << command;
  }
  EXPECT_EQ(serial.listings, 0);
}

TEST_F(DispatcherTest, FindDeviceWithoutControllerRejectsNotFound) {
  auto reply = call("find_device");
  EXPECT_EQ(reply->rejected, R"("NotFound")");
}

TEST_F(DispatcherTest, GetLanguageAnswersInline) {
  auto reply = call("get_language");
  EXPECT_TRUE(answered_before_return);
  EXPECT_EQ(reply->resolved, R"("it-CH")");
  // The locale is asked for again on each call, so the same dispatcher now rejects. The rejection
  // is the JSON text null, not an absent one.
  locale.reset();
  reply = call("get_language");
  EXPECT_EQ(reply->rejected, "null");
}

struct PortArgCase {
  const char* args;
  std::optional<std::string> rejection;  // none: accepted and handed to boot-mode entry
  // Must be set on each accepted row, since the test builds a std::string from it, which a null
  // pointer does not allow.
  const char* touched = nullptr;         // accepted: the port boot-mode entry must try
};

class EnterBootModeArgs : public DispatcherTest, public testing::WithParamInterface<PortArgCase> {};

TEST_P(EnterBootModeArgs, AreReadBeforeAnyDeviceWork) {
  // Only a controller's port is touched: every name the cases give is one.
  for (const char* name : {"/dev/ttyACM0", "COM3", "COM7"}) {
    serial.ports.push_back(test::usb_port(name, 0x2341, 0x0064));
  }
  auto reply = call("enter_boot_mode", GetParam().args);
  EXPECT_FALSE(answered_before_return);
  ASSERT_EQ(reply->answers, 1);
  if (!GetParam().rejection) {
    // Accepted: boot-mode entry ran on the port given, and its own answer
    // came back (the port cannot be opened here: "Disconnected").
    EXPECT_EQ(reply->rejected, R"("Disconnected")");
    EXPECT_EQ(serial.opened,
              GetParam().touched ? std::vector<std::string>{GetParam().touched} : std::vector<std::string>{});
  } else {
    EXPECT_EQ(reply->rejected, nlohmann::json(*GetParam().rejection).dump());
    EXPECT_TRUE(serial.opened.empty()) << "refused before any device work";
  }
}

// Shared by the errors about the port argument. Text that is not valid JSON gets a different
// prefix, which names no argument.
constexpr const char* kPrefix = "invalid args `port` for command `enter_boot_mode`: ";
std::string rejected(const std::string& text) { return kPrefix + text; }

INSTANTIATE_TEST_SUITE_P(
    Table, EnterBootModeArgs,
    testing::ValuesIn(std::vector<PortArgCase>{
        {R"({"port":{"portName":"/dev/ttyACM0","isDfu":false}})", std::nullopt, "/dev/ttyACM0"},
        {R"({"port":{"isDfu":true,"portName":"COM3","extra":[1,2]}})", std::nullopt, "COM3"},
        {R"({"port":["COM7",false]})", std::nullopt, "COM7"},
        {R"({"port":{"portName":"COM3","isDfu":false},"port2":1})", std::nullopt, "COM3"},
        {R"({"port":{"portName":"COM3","isDfu":false,"usbPath":"1-4.2"}})", std::nullopt, "COM3"},
        {R"({"port":{"portName":"COM3","isDfu":false,"usbPath":null}})", std::nullopt, "COM3"},
        {R"({"port":{"portName":"COM3","isDfu":false,"usbPath":5}})",
         rejected("invalid type: integer `5`, expected a string or null")},
        {R"({"port":{"portName":"COM3","isDfu":false,"usbPath":"a","usbPath":"b"}})",
         rejected("duplicate field `usbPath`")},
        // A name the listing does not give as a controller's is not touched.
        {R"({"port":{"portName":"/dev/ttyS0","isDfu":false}})", std::nullopt, nullptr},
        {R"({})", rejected("command enter_boot_mode missing required key port")},
        {R"({"port":{"portName":"COM3"}})", rejected("missing field `isDfu`")},
        {R"({"port":{"isDfu":false}})", rejected("missing field `portName`")},
        {R"({"port":{"portName":"A","isDfu":false,"portName":"B"}})", rejected("duplicate field `portName`")},
        {R"({"port":{"portName":"A","isDfu":false,"isDfu":true}})", rejected("duplicate field `isDfu`")},
        {R"({"port":{"portName":7,"isDfu":false}})",
         rejected("invalid type: integer `7`, expected a string")},
        {R"({"port":{"portName":"A","isDfu":"no"}})",
         rejected("invalid type: string \"no\", expected a boolean")},
        {R"({"port":["COM3"]})", rejected("invalid length 1, expected struct DevicePort with 2 elements")},
        {R"({"port":["COM3",false,1]})",
         rejected("invalid length 3, expected struct DevicePort with 2 elements")},
        {R"({"port":"COM3"})", rejected("invalid type: string \"COM3\", expected struct DevicePort")},
        {R"({"port":null})", rejected("invalid type: null, expected struct DevicePort")},
    }));

TEST_F(DispatcherTest, RepeatedMembersElsewhereDoNotMatter) {
  serial.ports = {test::usb_port("A", 0x2341, 0x0064)};
  auto reply = call("enter_boot_mode",
                    R"({"port":{"portName":"A","isDfu":false,"x":1,"x":2,"y":{"z":1,"z":2}},"q":1,"q":2})");
  EXPECT_EQ(reply->rejected, R"("Disconnected")");
  EXPECT_EQ(serial.opened, std::vector<std::string>{"A"});
}

// A failed check resolves to false and is not a rejection, so the caller cannot tell it from
// absent drivers. The cause goes to the output stream.
TEST_F(DispatcherTest, DriverCheckErrorIsLoggedAndAnsweredFalse) {
  drivers.checks = {std::unexpected(std::string("pnputil error"))};
  auto reply = call("has_kelo_drivers");
  EXPECT_TRUE(answered_before_return);
  EXPECT_EQ(reply->resolved, "false");
  EXPECT_EQ(out.str(), "drivers check error: pnputil error\n");
}

struct InstallCase {
  const char* what;
  std::expected<void, std::string> installation;
  std::vector<std::expected<bool, std::string>> checks;
  const char* answer;
  const char* output;
};

class InstallDrivers : public DispatcherTest, public testing::WithParamInterface<InstallCase> {};

TEST_P(InstallDrivers, AnswersWhetherTheDriversArePresentAfterwards) {
  drivers.installation = GetParam().installation;
  drivers.checks = GetParam().checks;
  auto reply = call("install_kelo_drivers");
  EXPECT_EQ(reply->resolved, GetParam().answer);
  EXPECT_EQ(out.str(), GetParam().output);
  // Ties the number of checks to the script: one after a successful installer run, none when the
  // installer fails.
  EXPECT_EQ(drivers.check_calls, static_cast<int>(GetParam().checks.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Table, InstallDrivers,
    testing::Values(InstallCase{"installed", {}, {true}, "true", ""},
                    InstallCase{"installed but not found", {}, {false}, "false", ""},
                    InstallCase{"installed, check fails",
                                {},
                                {std::unexpected(std::string("pnputil error"))},
                                "false",
                                "drivers check error: pnputil error\n"},
                    InstallCase{"installer fails",
                                std::unexpected(std::string("pnputil exited with status code: 2")),
                                {},
                                "false",
                                "driver installation error: pnputil exited with status code: 2\n"}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// Whatever a command body meets, its call is answered: with a fixed text,
// the cause written to the diagnostics only.
class ThrowingDrivers final : public host::DriverOperations {
 public:
  std::expected<bool, std::string> check_drivers() override { throw std::runtime_error("check exploded"); }
  // An int does not derive from std::exception, so this reaches the case that has no message to
  // report and says "unknown exception".
  std::expected<void, std::string> run_driver_installer() override { throw 42; }
};

class ThrowingSerial final : public device::SerialBackend {
 public:
  std::expected<std::vector<device::SerialPortInfo>, device::SerialFailure> list_ports() override {
    throw std::runtime_error("listing exploded");
  }
  std::expected<std::unique_ptr<device::SerialPort>, device::SerialFailure> open(
      const std::string&, const device::SerialSettings&) override {
    throw std::runtime_error("open exploded");
  }
};

TEST(DispatcherFailures, EveryCommandAnswersAFixedInternalErrorWhenItsBodyThrows) {
  asio::io_context io;
  ThrowingSerial serial;
  test::NoUsbBackend usb;
  device::SystemClock clock;
  device::DeviceEvents& events = device::DeviceEvents::none();
  ThrowingDrivers drivers;
  std::ostringstream out;
  host::CommandEnvironment env{
      {serial, usb, clock, {}},
      events,
      drivers,
      []() -> std::optional<std::string> { throw std::invalid_argument("bad locale"); },
      out,
      io.get_executor()};
  host::Dispatcher dispatcher{env};

  struct Case {
    const char* command;
    const char* diagnostic;
  };
  for (const auto& c :
       {Case{"get_language", "command get_language failed: bad locale\n"},
        Case{"has_kelo_drivers", "command has_kelo_drivers failed: check exploded\n"},
        Case{"install_kelo_drivers", "command install_kelo_drivers failed: unknown exception\n"},
        Case{"find_device", "command find_device failed: listing exploded\n"}}) {
    SCOPED_TRACE(c.command);
    out.str("");
    auto reply = std::make_shared<test::RecordingReply>();
    ASSERT_TRUE(dispatcher.dispatch(c.command, host::JsonArgs{}, reply));
    io.restart();
    io.run();
    EXPECT_EQ(reply->rejected, R"("internal error")");
    EXPECT_EQ(reply->answers, 1);
    EXPECT_EQ(out.str(), c.diagnostic);
  }
}

// The limit is inclusive: 32 nested arrays are still accepted. The text 100000 levels deep comes
// back as an error value, not as an exception.
TEST(JsonArgs, RefusesTextNestedTooDeeplyBeforeParsing) {
  const auto deep = std::string(100000, '[') + std::string(100000, ']');
  auto args = host::parse_json_args(deep);
  ASSERT_FALSE(args);
  EXPECT_EQ(args.error(), "nested deeper than 32 levels");
  EXPECT_TRUE(host::parse_json_args(std::string(32, '[') + std::string(32, ']')));
}

// Repeats are listed as JSON Pointers in the order they are met, so the second top-level a comes
// after those nested deeper. An array element adds its index, as in /a/0/b, and a slash inside a
// key is written ~1.
TEST(JsonArgs, NamesRepeatedMembersByPointer) {
  auto args = host::parse_json_args(R"({"a":[{"b":1,"b":2}],"c/d":{"e":1,"e":1},"a":0})");
  ASSERT_TRUE(args);
  EXPECT_EQ(args->repeated_members, (std::vector<std::string>{"/a/0/b", "/c~1d/e", "/a"}));
  // member() keeps the repeats below the chosen member and drops its prefix, so /c~1d/e becomes
  // /e.
  EXPECT_EQ(args->member("c/d").repeated_members, (std::vector<std::string>{"/e"}));
}

}  // namespace
}  // namespace kelo
