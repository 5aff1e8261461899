// A whole command on the emulator with the run log behind it: a boot
// loader that answers errWRITE in the middle of the setup image leaves a
// log whose last failure names the status, the address and the image,
// while the page is told no more than UploadError.
#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <fstream>
#include <sstream>

#include "host/commands/dispatcher.h"
#include "host/log/logged_event_sink.h"
#include "host/log/run_log.h"
#include "sim/in_process/test_rig.h"
#include "tests/device/dfu/dfu_test_support.h"
#include "tests/support/recording_events.h"
#include "tests/support/recording_reply.h"
#include "tests/support/temp_folder.h"

namespace kelo {
namespace {

class NoDrivers final : public host::DriverOperations {
 public:
  std::expected<bool, std::string> check_drivers() override { return true; }
  std::expected<void, std::string> run_driver_installer() override { return {}; }
};

std::vector<std::string> lines_of(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(UploadFailureLog, LastFailureNamesStatusAddressAndImage) {
  test::TempFolder state;
  test::ResourceDir resources;
  resources.write("firmware/setup.bin", test::image_of(160 * 1024));

  sim::TestRig bench;
  sim::ControllerConfig config;
  config.layout = sim::FlashLayout::uniform_128k();
  // Pages of 256 KiB claimed over real ones of 128 KiB: the page at
  // 0x08060000 is never erased and still holds the old firmware.
  config.alt_names = {"@Internal Flash  /0x08000000/08*256Kg"};
  config.installed_firmware = std::vector<std::uint8_t>(256 * 1024, 0x00);
  bench.add_controller(config);

  auto log = host::RunLog::open(state.path());
  ASSERT_TRUE(log->path());
  test::RecordingEvents page{bench.clock};
  host::LoggedEventSink events(page, *log);
  NoDrivers drivers;
  std::ostringstream out;
  asio::io_context io;
  host::CommandEnvironment env{{bench.serial, bench.usb, bench.clock, resources.path(), *log},
                               events,
                               drivers,
                               [] { return std::optional<std::string>("en-GB"); },
                               out,
                               io.get_executor()};
  host::Dispatcher dispatcher(env, log.get());

  auto reply = std::make_shared<test::RecordingReply>();
  ASSERT_TRUE(dispatcher.dispatch("install_setup", "{}", reply));
  io.run();
  ASSERT_EQ(reply->rejected, R"("UploadError")");

  const auto lines = lines_of(*log->path());
  std::string last_failure;
  for (const auto& line : lines) {
    if (line.find(" failure: ") != std::string::npos) last_failure = line;
  }
  for (const char* name : {"errWRITE", "0x08060000", "firmware/setup.bin"}) {
    EXPECT_NE(last_failure.find(name), std::string::npos)
        << "'" << name << "' missing from: " << last_failure;
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find(R"(answer: install_setup rejected "UploadError")"), std::string::npos)
      << lines.back();
}

}  // namespace
}  // namespace kelo
