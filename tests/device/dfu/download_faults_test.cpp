// What the download makes of a boot loader that misbehaves once it is open:
// odd start states, stalls, a device leaving the bus, one that stays busy,
// sync states, short replies and resets that answer oddly.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "device/dfu/dfu_image_download.h"
#include "device/dfu/download_deadline.h"
#include "device/dfu/flash_image.h"
#include "device/hooked_usb_backend.h"
#include "tests/device/dfu/dfu_test_support.h"
#include "tests/support/run_task.h"
#include "sim/in_process/test_rig.h"

namespace kelo::device {
namespace {

using namespace std::chrono_literals;
using test::ResourceDir;
namespace dfu = sim::dfu;

constexpr std::size_t kImageLength = 40000;  // 20 blocks of 2 KiB

class DownloadFaults : public testing::Test {
 protected:
  sim::Controller& add_boot_loader(const std::function<void(sim::ControllerConfig&)>& configure = {}) {
    sim::ControllerConfig config;
    config.power_up = sim::PowerUp::BootLoader;
    config.layout = sim::FlashLayout::uniform_128k();
    if (configure) configure(config);
    return bench.add_controller(config);
  }
  std::expected<void, DeviceError> flash(UsbBackend& usb) {
    resources.write("firmware/setup.bin", test::image_of(kImageLength));
    DeviceServices services{bench.serial, usb, bench.clock, resources.path()};
    return test::run_task(flash_image(services, "firmware/setup.bin"));
  }
  std::expected<void, DeviceError> flash() { return flash(bench.usb); }

  sim::TestRig bench;
  ResourceDir resources;
};

struct StartCase {
  dfu::State start_state;
  bool written;
};

class StartState : public DownloadFaults, public testing::WithParamInterface<StartCase> {};

TEST_P(StartState, OnlyIdleOrAClearableErrorLetsTheDownloadStart) {
  auto& controller = add_boot_loader([](auto& c) { c.dfu.start_state = GetParam().start_state; });
  const auto written = flash();
  const auto record = controller.dfu_record();
  if (GetParam().written) {
    EXPECT_TRUE(written);
    EXPECT_EQ(controller.read_flash(kImageStartAddress, kImageLength), test::image_of(kImageLength));
  } else {
    EXPECT_EQ(written, std::unexpected(DeviceError::UploadError));
    EXPECT_TRUE(record.erased_pages.empty());
    EXPECT_TRUE(record.blocks.empty());
  }
  EXPECT_EQ(record.clear_statuses, GetParam().start_state == dfu::State::Error ? 1u : 0u);
  // Only the read-back of a written image aborts: into it, between, after.
  EXPECT_EQ(record.aborts, GetParam().written ? 3u : 0u);
  EXPECT_TRUE(bench.all_released());
}

INSTANTIATE_TEST_SUITE_P(States, StartState,
                         testing::Values(StartCase{dfu::State::DfuIdle, true},
                                         StartCase{dfu::State::Error, true},
                                         StartCase{dfu::State::DnloadIdle, false},
                                         StartCase{dfu::State::UploadIdle, false}));

// Faults that strike in the middle: the answer is UploadError, and the
// interface, the device and the context are given back all the same.
struct MidwayCase {
  const char* name;
  std::function<void(sim::ControllerConfig&)> configure;
};

class Midway : public DownloadFaults, public testing::WithParamInterface<MidwayCase> {};

TEST_P(Midway, IsUploadErrorWithEverythingReleased) {
  add_boot_loader(GetParam().configure);
  const auto descriptors_before = test::open_descriptors();
  EXPECT_EQ(flash(), std::unexpected(DeviceError::UploadError));
  EXPECT_TRUE(bench.all_released());
  EXPECT_EQ(test::open_descriptors(), descriptors_before);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Midway,
    testing::Values(MidwayCase{"VanishesDuringErase",
                               [](auto& c) {
                                 c.faults.vanish.push_back({sim::Phase::Erase, 1});
                               }},
                    MidwayCase{"VanishesMidData",
                               [](auto& c) {
                                 c.faults.vanish.push_back({sim::Phase::DataBlock, 10});
                               }},
                    MidwayCase{"VanishesAndComesBack",
                               [](auto& c) {
                                 c.faults.vanish.push_back({sim::Phase::DataBlock, 3, 100ms});
                               }},
                    MidwayCase{"VanishesAtEndOfImage",
                               [](auto& c) {
                                 c.faults.vanish.push_back({sim::Phase::EndOfImage, 1});
                               }},
                    MidwayCase{"StallsADataBlock",
                               [](auto& c) {
                                 c.faults.stalls.push_back({dfu::kClassOut,
                                                            std::to_underlying(dfu::Request::Dnload),
                                                            std::uint16_t{7}, 1, 1});
                               }},
                    MidwayCase{"StallsAStatusRequest",
                               [](auto& c) {
                                 c.faults.stalls.push_back({dfu::kClassIn,
                                                            std::to_underlying(dfu::Request::GetStatus),
                                                            std::nullopt, 4, 1});
                               }},
                    // The layout names fewer pages than the image needs.
                    MidwayCase{"LayoutRunsOutOfPages",
                               [](auto& c) { c.alt_names = {"@Internal Flash  /0x08000000/01*001Kg"}; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadFaults, DeviceStuckBusyEndsAtTheWaitBound) {
  auto& controller = add_boot_loader([](auto& c) { c.dfu.busy_forever = true; });
  EXPECT_EQ(flash(), std::unexpected(DeviceError::UploadError));
  // The first erase never ends; the wait gives up 60 s after it began.
  EXPECT_EQ(bench.elapsed(), kDownloadWaitBound);
  EXPECT_EQ(controller.dfu_record().erased_pages.size(), 1u);
  EXPECT_TRUE(controller.dfu_record().blocks.empty());
  EXPECT_TRUE(bench.all_released());
}

// Each wait is cut to the wait bound, and the waits together to the
// download's allowance: a boot loader asking 4.6 hours at every
// dfuDNBUSY gets 60 s per wait until the allowance has gone.
TEST_F(DownloadFaults, PollTimeoutsBeyondTheBoundAreCutToIt) {
  auto& controller = add_boot_loader();
  std::vector<std::chrono::milliseconds> busy_answers;  // when each dfuDNBUSY was answered
  device::HookedUsbBackend usb(
      bench.usb, {.after_transfer = [&](const UsbSetup& setup, std::span<std::uint8_t> reply,
                                        std::expected<std::size_t, UsbFailure>& result) {
        if (setup.request == std::to_underlying(dfu::Request::GetStatus) && result && reply[4] == 4) {
          reply[1] = reply[2] = reply[3] = 0xFF;  // about 4.6 hours
          busy_answers.push_back(bench.elapsed());
        }
      }});
  EXPECT_EQ(flash(usb), std::unexpected(DeviceError::UploadError));
  EXPECT_EQ(bench.elapsed(), download_allowance(kImageLength));
  // Each wait began with a dfuDNBUSY at once and lasted the bound, but the last.
  const auto full_waits = static_cast<std::size_t>(download_allowance(kImageLength) / kDownloadWaitBound);
  ASSERT_GT(busy_answers.size(), full_waits);
  for (std::size_t i = 0; i < full_waits; ++i) EXPECT_EQ(busy_answers[i], i * kDownloadWaitBound) << i;
  EXPECT_LT(controller.dfu_record().blocks.size(), kImageLength / 2048);
  EXPECT_TRUE(bench.all_released());
}

// A boot loader that asks 59 s for every block (under the wait bound) is
// given up when the download's allowance has passed, not after 20 minutes.
TEST_F(DownloadFaults, SlowBlocksEndAtTheDownloadsAllowance) {
  auto& controller = add_boot_loader([](auto& c) { c.dfu.write_time = 59s; });
  EXPECT_EQ(flash(), std::unexpected(DeviceError::UploadError));
  EXPECT_EQ(bench.elapsed(), download_allowance(kImageLength));
  EXPECT_LT(controller.dfu_record().blocks.size(), kImageLength / 2048);
  EXPECT_TRUE(bench.all_released());
}

// The pacing of the status polls, on the virtual clock: the first GETSTATUS
// after a DNLOAD at once, each next one exactly the bwPollTimeout of the reply
// before it; and no more GETSTATUS than the download needs.
TEST_F(DownloadFaults, PollsAtOnceThenExactlyAsTheDeviceAsks) {
  auto& controller = add_boot_loader();
  struct Seen {
    std::uint8_t request;
    std::chrono::milliseconds at;
    std::chrono::milliseconds poll_timeout{0};
    std::uint8_t state = 0;
  };
  std::vector<Seen> seen;
  device::HookedUsbBackend usb(
      bench.usb, {.after_transfer = [&](const UsbSetup& setup, std::span<std::uint8_t> reply,
                                        std::expected<std::size_t, UsbFailure>& result) {
        if ((setup.request_type & 0x60) != 0x20) return;  // DFU class requests only
        Seen s{setup.request, bench.elapsed()};
        if (setup.request == std::to_underlying(dfu::Request::GetStatus) && result && *result >= 6) {
          s.poll_timeout = std::chrono::milliseconds(reply[1] | (reply[2] << 8) | (reply[3] << 16));
          s.state = reply[4];
        }
        seen.push_back(s);
      }});
  ASSERT_TRUE(flash(usb));

  unsigned get_statuses = 0;
  for (std::size_t i = 1; i < seen.size(); ++i) {
    if (seen[i].request != std::to_underlying(dfu::Request::GetStatus)) continue;
    ++get_statuses;
    const auto& before = seen[i - 1];
    const auto gap = seen[i].at - before.at;
    if (before.request == std::to_underlying(dfu::Request::Dnload)) {
      EXPECT_EQ(gap, 0ms) << "GETSTATUS " << i << " right after its DNLOAD";
    } else if (before.request == std::to_underlying(dfu::Request::GetStatus) &&
               before.state == 4) {  // dfuDNBUSY: wait as asked
      EXPECT_EQ(gap, before.poll_timeout) << "GETSTATUS " << i;
      EXPECT_GT(before.poll_timeout, 0ms);
    }
  }
  ++get_statuses;  // the very first request of the download is a GETSTATUS
  ASSERT_EQ(seen.front().request, std::to_underlying(dfu::Request::GetStatus));

  // Two at the start (the state, then dfuIDLE confirmed), two for each
  // command and block (dfuDNBUSY, then dfuDNLOAD-IDLE), one for the end of
  // the image on this will-detach device (dfuMANIFEST ends the wait).
  const auto record = controller.dfu_record();
  const auto commands = record.erased_pages.size() + record.address_pointers.size() + record.blocks.size();
  EXPECT_EQ(get_statuses, 2 + 2 * commands + 1);
  EXPECT_EQ(record.blocks.size(), 20u);
}

// Replies the emulator does not give by itself, made by rewriting its own.
struct ReplyCase {
  const char* name;
  std::function<void(std::span<std::uint8_t> reply, std::size_t& length)> rewrite;
  bool written;
};

class RewrittenStatus : public DownloadFaults, public testing::WithParamInterface<ReplyCase> {};

TEST_P(RewrittenStatus, IsFoldedOrRefused) {
  auto& controller = add_boot_loader();
  device::HookedUsbBackend usb(bench.usb,
                               {.after_transfer = [](const UsbSetup& setup, std::span<std::uint8_t> reply,
                                                     std::expected<std::size_t, UsbFailure>& result) {
                                 if (setup.request_type == dfu::kClassIn &&
                                     setup.request == std::to_underlying(dfu::Request::GetStatus) && result) {
                                   GetParam().rewrite(reply, *result);
                                 }
                               }});
  const auto written = flash(usb);
  if (GetParam().written) {
    EXPECT_TRUE(written);
    EXPECT_EQ(controller.read_flash(kImageStartAddress, kImageLength), test::image_of(kImageLength));
  } else {
    EXPECT_EQ(written, std::unexpected(DeviceError::UploadError));
  }
  EXPECT_TRUE(bench.all_released());
}

INSTANTIATE_TEST_SUITE_P(Replies, RewrittenStatus,
                         testing::Values(
                             // dfuDNLOAD-SYNC counts as dfuDNBUSY, dfuMANIFEST-SYNC as dfuMANIFEST.
                             ReplyCase{"SyncStates",
                                       [](auto reply, auto&) {
                                         if (reply[4] == 4) reply[4] = 3;
                                         if (reply[4] == 7) reply[4] = 6;
                                       },
                                       true},
                             ReplyCase{"FiveByteReply", [](auto, auto& length) { length = 5; }, false},
                             ReplyCase{"UnnamedState",
                                       [](auto reply, auto&) {
                                         if (reply[4] == 5) reply[4] = 200;
                                       },
                                       false},
                             // bStatus is not acted on; the state decides.
                             ReplyCase{"ErrorStatusWithGoodState", [](auto reply, auto&) { reply[0] = 0x0E; },
                                       true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The reset that ends the download on a device that needs one.
struct ResetCase {
  const char* name;
  std::expected<void, UsbFailure> answer;
  bool written;
};

class ResetAnswer : public DownloadFaults, public testing::WithParamInterface<ResetCase> {};

TEST_P(ResetAnswer, ReEnumerationIsSuccess) {
  auto& controller = add_boot_loader([](auto& c) { c.dfu.functional.attributes = dfu::kCanDownload; });
  device::HookedUsbBackend usb(bench.usb, {.after_reset = [](std::expected<void, UsbFailure>& result) {
                                 result = GetParam().answer;
                               }});
  const auto written = flash(usb);
  EXPECT_EQ(controller.log().usb_resets, 1u);
  if (GetParam().written) {
    EXPECT_TRUE(written);
  } else {
    EXPECT_EQ(written, std::unexpected(DeviceError::UploadError));
  }
  EXPECT_TRUE(bench.all_released());
}

INSTANTIATE_TEST_SUITE_P(Answers, ResetAnswer,
                         testing::Values(ResetCase{"Done", {}, true},
                                         // The device left its boot loader and came back as another device.
                                         ResetCase{"NotFound", std::unexpected(UsbFailure::NotFound), true},
                                         ResetCase{"NoDevice", std::unexpected(UsbFailure::NoDevice), true},
                                         ResetCase{"Io", std::unexpected(UsbFailure::Io), false},
                                         ResetCase{"Stalled", std::unexpected(UsbFailure::Pipe), false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelo::device

namespace kelo::device {
namespace {

// Block numbers stop at 0xFFFE: a plain DFU image that would need block
// 0xFFFF (here for its zero-length end) is refused rather than wrapped.
struct BlockLimitCase {
  std::size_t image_length;
  bool written;
};

class BlockNumberLimit : public testing::TestWithParam<BlockLimitCase> {};

// The smallest transfer size a boot loader may have: the most blocks per byte.
constexpr std::uint16_t kTransferSize = kMinTransferSize;

TEST_P(BlockNumberLimit, EndsAt0xFFFE) {
  sim::TestRig bench;
  sim::ControllerConfig config;
  config.power_up = sim::PowerUp::BootLoader;
  // 8 MiB, room for the 4 MiB that 0xFFFF blocks of the smallest size take.
  config.layout = sim::FlashLayout{.base = 0x08000000, .groups = {{64, 128 * 1024, 'g'}}};
  config.dfu.functional = {dfu::kCanDownload | dfu::kWillDetach, 255, kTransferSize, dfu::kVersionDfu11};
  config.dfu.write_time = 0ms;
  auto& controller = bench.add_controller(config);
  ResourceDir resources;
  resources.write("firmware/setup.bin", test::image_of(GetParam().image_length));
  auto services = bench.services(resources.path());

  const auto written = test::run_task(flash_image(services, "firmware/setup.bin"));

  const auto record = controller.dfu_record();
  if (GetParam().written) {
    EXPECT_TRUE(written);
    EXPECT_EQ(record.blocks.back().number, 0xFFFD);
    EXPECT_EQ(record.ends_of_image, 1u);
  } else {
    EXPECT_EQ(written, std::unexpected(DeviceError::UploadError));
    EXPECT_EQ(record.blocks.back().number, 0xFFFE);
    EXPECT_EQ(record.ends_of_image, 0u);
  }
  EXPECT_TRUE(bench.all_released());
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, BlockNumberLimit,
    testing::Values(BlockLimitCase{0xFFFE * kTransferSize, true},     // blocks 0..0xFFFD, end 0xFFFE
                    BlockLimitCase{0xFFFF * kTransferSize, false}));  // the end block would be 0xFFFF

}  // namespace
}  // namespace kelo::device
