// A whole command on the emulator with the run log behind it: a boot
// loader that answers errWRITE in the middle of the setup image leaves a
// log whose last failure names the status, the address and the image,
// while the page is told no more than UploadError; a setup image cut short
// leaves one that names the image and its SHA256SUMS, and InvalidHash.
#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <fstream>
#include <sstream>

#include "host/commands/dispatcher.h"
#include "host/log/logged_event_sink.h"
#include "host/log/run_log.h"
#include "sim/in_process/test_rig.h"
#include "tests/device/dfu/dfu_test_support.h"
#include "tests/support/fixed_drivers.h"
#include "tests/support/recording_events.h"
#include "tests/support/recording_reply.h"
#include "tests/support/temp_folder.h"

namespace kelo {
namespace {

std::vector<std::string> lines_of(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// How the command fails, and what its run log's last failure must name.
struct LoggedFailure {
  const char* name;
  bool setup_cut_short;  // else the boot loader answers errWRITE half way
  const char* rejection;
  std::vector<std::string> named;
};

void PrintTo(const LoggedFailure& c, std::ostream* out) { *out << c.name; }

class UploadFailureLog : public testing::TestWithParam<LoggedFailure> {};

TEST_P(UploadFailureLog, LastFailureNamesTheCauseAndImage) {
  test::TempFolder state;
  test::ResourceDir resources;
  const auto setup = test::image_of(160 * 1024);
  resources.write("firmware/setup.bin", setup);
  // install_setup checks both images before it starts.
  resources.write("firmware/program.bin", test::image_of(64 * 1024, 2));
  if (GetParam().setup_cut_short)
    resources.write_unlisted("firmware/setup.bin", std::span(setup).first(100000));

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
  test::FixedDrivers drivers{true};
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
  ASSERT_TRUE(dispatcher.dispatch("install_setup", host::JsonArgs{}, reply));
  io.run();
  ASSERT_EQ(reply->rejected, "\"" + std::string(GetParam().rejection) + "\"");

  const auto lines = lines_of(*log->path());
  std::string last_failure;
  for (const auto& line : lines) {
    if (line.find(" failure: ") != std::string::npos) last_failure = line;
  }
  for (const auto& name : GetParam().named) {
    EXPECT_NE(last_failure.find(name), std::string::npos)
        << "'" << name << "' missing from: " << last_failure;
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("answer: install_setup rejected \"" + std::string(GetParam().rejection) + "\""),
            std::string::npos)
      << lines.back();
}

INSTANTIATE_TEST_SUITE_P(
    Table, UploadFailureLog,
    testing::Values(
        LoggedFailure{"write_error", false, "UploadError", {"errWRITE", "0x08060000", "firmware/setup.bin"}},
        LoggedFailure{"setup_cut_short",
                      true,
                      "InvalidHash",
                      {"failure: firmware/setup.bin: SHA-256 differs from firmware/SHA256SUMS"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelo
