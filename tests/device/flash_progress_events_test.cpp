// The "flash-progress" events of a whole reset on the emulator: for each
// image, erase then write then finish, rising to the image's length, and
// no more than about ten a second.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "device/installation.h"
#include "sim/in_process/test_rig.h"
#include "sim/model/firmware_image.h"
#include "tests/support/recording_events.h"
#include "tests/support/resource_dir.h"
#include "tests/support/run_task.h"

namespace kelo {
namespace {

using namespace std::chrono_literals;

struct Progress {
  std::string image;
  std::string phase;
  std::uint64_t done;
  std::uint64_t total;
  device::Clock::time_point at;
};

// Keeps the order of emission, which the test relies on. A missing key or a value of the wrong
// type makes the JSON library throw, so a malformed payload fails the test instead of being
// skipped.
std::vector<Progress> progress_of(const test::RecordingEvents& events, std::string_view image) {
  std::vector<Progress> found;
  for (const auto& event : events.events) {
    if (event.name != "flash-progress") continue;
    const auto payload = nlohmann::json::parse(event.payload);
    if (payload.at("image") != image) continue;
    found.push_back(
        {payload.at("image"), payload.at("phase"), payload.at("done"), payload.at("total"), event.at});
  }
  return found;
}

// The order in which phases may follow one another. An unknown phase ranks -1, below the known
// ones, so it fails the order check when it follows one of them.
int phase_rank(const std::string& phase) {
  if (phase == "erase") return 0;
  if (phase == "write") return 1;
  if (phase == "verify") return 2;
  if (phase == "finish") return 3;
  return -1;
}

class FlashProgressEvents : public testing::TestWithParam<const char*> {
 protected:
  FlashProgressEvents() {
    resources.write("firmware/setup.bin", kSetup);
    resources.write("firmware/program.bin", kProgram);
  }

  // The lengths, 184653 and 430157 bytes, are odd, so the last block is short for any even block
  // size. They also differ, so a total taken from the wrong image shows up.
  const std::vector<std::uint8_t> kSetup = sim::make_sample_image(sim::ImageKind::Setup, 180 * 1024 + 333);
  const std::vector<std::uint8_t> kProgram = sim::make_sample_image(sim::ImageKind::Program, 420 * 1024 + 77);
  test::ResourceDir resources;
  sim::TestRig bench;
  // Must stay declared below resources and bench: members are initialised in declaration order,
  // and this initialiser uses both.
  device::DeviceServices services = bench.services(resources.path());
  test::RecordingEvents events{bench.clock};
};

// Both images are installed whichever one is the parameter, so the events of the other image are
// present too and have to be filtered out.
TEST_P(FlashProgressEvents, RiseThroughThePhasesToTheWholeImage) {
  bench.add_controller();
  ASSERT_TRUE(test::run_task(device::install_setup(services, events)));
  ASSERT_TRUE(test::run_task(device::install_program(services, events)));

  const std::string image = GetParam();
  const auto expected_total = image == "setup" ? kSetup.size() : kProgram.size();
  const auto reports = progress_of(events, image);
  // An assertion that ends the test, since front() and back() below need a vector that is not
  // empty.
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports.front().phase, "erase");
  EXPECT_EQ(reports.back().phase, "finish");
  EXPECT_EQ(reports.back().done, expected_total);
  bool write_complete = false;
  bool verify_complete = false;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const auto& report = reports[i];
    SCOPED_TRACE(testing::Message() << "report " << i << ": " << report.phase << " " << report.done);
    EXPECT_EQ(report.total, expected_total);
    EXPECT_LE(report.done, report.total);
    write_complete = write_complete || (report.phase == "write" && report.done == report.total);
    verify_complete = verify_complete || (report.phase == "verify" && report.done == report.total);
    if (i == 0) continue;
    const auto& before = reports[i - 1];
    ASSERT_GE(phase_rank(report.phase), phase_rank(before.phase));
    // A new phase may start again from a low count, so done is compared only within a phase. There
    // an equal count fails too: a repeated report is not progress.
    if (report.phase != before.phase) continue;
    EXPECT_GT(report.done, before.done);
    // Within a phase only its completion may follow sooner than 100 ms.
    if (report.done < report.total) EXPECT_GE(report.at - before.at, 100ms);
  }
  EXPECT_TRUE(write_complete);
  EXPECT_TRUE(verify_complete);
  // The finish says whether the image was read back.
  std::string finish;
  // Each match overwrites the one before, which leaves the image's last event. The raw text is
  // searched because Progress does not carry readBack, so the match depends on JSON written
  // without blanks around the colons.
  for (const auto& event : events.events) {
    if (event.name == "flash-progress" &&
        event.payload.find(R"("image":")" + image + R"(")") != std::string::npos)
      finish = event.payload;
  }
  EXPECT_NE(finish.find(R"("phase":"finish")"), std::string::npos) << finish;
  EXPECT_NE(finish.find(R"("readBack":"verified")"), std::string::npos) << finish;
}

INSTANTIATE_TEST_SUITE_P(Images, FlashProgressEvents, testing::Values("setup", "program"));

}  // namespace
}  // namespace kelo
