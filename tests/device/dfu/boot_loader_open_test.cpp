// Finding and opening the boot loader: 30 attempts 250 ms apart, and what
// makes a boot loader unusable.
#include <gtest/gtest.h>

#include <functional>

#include "device/dfu/dfu_target.h"
#include "device/dfu/flash_image.h"
#include "tests/device/dfu/dfu_test_support.h"
#include "tests/support/no_usb_backend.h"
#include "tests/support/run_task.h"
#include "sim/in_process/test_rig.h"

namespace kelo::device {
namespace {

using namespace std::chrono_literals;
using test::ResourceDir;
namespace dfu = sim::dfu;

struct UnusableCase {
  const char* name;
  std::function<void(sim::ControllerConfig&)> configure;
  OpenFault fault;
};

class UnusableBootLoader : public testing::TestWithParam<UnusableCase> {};

// Runs the complete download first, for the result, the time and the number of attempts. Since
// flash_image reports the same UsbError for all these faults, a single open afterwards tells which
// one it was.
TEST_P(UnusableBootLoader, IsUsbErrorAfterThirtyAttempts) {
  sim::TestRig bench;
  sim::ControllerConfig config;
  config.power_up = sim::PowerUp::BootLoader;
  // Runs after power_up has been set, so that the NotOnTheBus case can override it.
  GetParam().configure(config);
  auto& controller = bench.add_controller(config);
  ResourceDir resources;
  resources.write("firmware/setup.bin", test::image_of(5000));
  auto services = bench.services(resources.path());

  const auto written = test::run_task(flash_image(services, "firmware/setup.bin"));

  EXPECT_EQ(written, std::unexpected(DeviceError::UsbError));
  // 29 pauses between the attempts and one after the last.
  EXPECT_EQ(bench.elapsed(), 30 * 250ms);
  const auto log = controller.log();
  // A device that is not on the bus gives nothing to open. With the other faults it is opened anew
  // in each of the 30 attempts.
  EXPECT_EQ(log.usb_opens, GetParam().fault == OpenFault::NotOnBus ? 0u : 30u);
  // The faults must be noticed before the first DFU class request goes out, so an unusable boot
  // loader is never told to erase or write.
  EXPECT_EQ(test::dfu_class_requests(log), 0u);
  EXPECT_TRUE(bench.all_released());

  // Each attempt fails for the reason the case is about.
  auto context = bench.usb.create_context();
  ASSERT_TRUE(context);
  // This is one bare attempt without the retries, so it adds no pauses of its own.
  const auto attempt = open_dfu_target(**context);
  // Must stop the test here, because calling error() on an expected that holds a value is
  // undefined.
  ASSERT_FALSE(attempt);
  EXPECT_EQ(attempt.error(), GetParam().fault);
}

// Two bytes shorter than a complete functional descriptor. It serves two cases, one in which the
// descriptor is found among the configuration's bytes and one in which the device has to be asked
// for it.
const test::Bytes kShortFunctional{0x07, 0x21, 0x0B, 0xFF, 0x00, 0x00, 0x08};
// Interface 0 announces an endpoint whose descriptor is cut short.
const test::Bytes kBrokenConfiguration{0x09, 0x02, 0x15, 0x00, 0x01, 0x01, 0x00, 0x80, 0x32, 0x09, 0x04,
                                       0x00, 0x00, 0x01, 0xFE, 0x01, 0x02, 0x04, 0x03, 0x05, 0x81};

INSTANTIATE_TEST_SUITE_P(
    Faults, UnusableBootLoader,
    testing::Values(
        UnusableCase{"NotOnTheBus", [](auto& c) { c.power_up = sim::PowerUp::FromFlash; },
                     OpenFault::NotOnBus},
        UnusableCase{"OtherDfuVersion", [](auto& c) { c.dfu.functional.dfu_version = 0x0100; },
                     OpenFault::UnsupportedDfuVersion},
        UnusableCase{"NoInterfaceString", [](auto& c) { c.alt_names = {""}; }, OpenFault::NoInterfaceString},
        UnusableCase{"UnparsableLayout", [](auto& c) { c.alt_names = {"@Internal Flash  /0x08000000"}; },
                     OpenFault::InvalidLayout},
        UnusableCase{"NoFunctionalDescriptor",
                     [](auto& c) { c.functional_placement = sim::FunctionalPlacement::Missing; },
                     OpenFault::FunctionalDescriptorRequest},
        UnusableCase{"ShortFunctionalDescriptor",
                     [](auto& c) { c.faults.functional_descriptor = kShortFunctional; },
                     OpenFault::FunctionalDescriptorTruncated},
        UnusableCase{"ShortFunctionalDescriptorOnRequest",
                     [](auto& c) {
                       c.functional_placement = sim::FunctionalPlacement::RequestOnly;
                       c.faults.functional_descriptor = kShortFunctional;
                     },
                     OpenFault::FunctionalDescriptorTruncated},
        UnusableCase{"EmptyLanguageList",
                     [](auto& c) { c.faults.boot_languages = std::vector<std::uint16_t>{}; },
                     OpenFault::LanguageList},
        UnusableCase{"MalformedConfiguration",
                     [](auto& c) { c.faults.boot_config_descriptor = kBrokenConfiguration; },
                     OpenFault::ConfigDescriptor},
        // Pages no flash has: an Erase for every byte, or 65537 of them.
        UnusableCase{"LayoutOfOneBytePages",
                     [](auto& c) { c.alt_names = {"@Internal Flash  /0x08000000/4294967295*001 g"}; },
                     OpenFault::ImplausibleLayout},
        UnusableCase{"LayoutOfTooManyPages",
                     [](auto& c) { c.alt_names = {"@Internal Flash  /0x08000000/65536*128 g,1*128Kg"}; },
                     OpenFault::ImplausibleLayout},
        // A transfer size of zero would turn the image into empty blocks.
        UnusableCase{"ZeroTransferSize", [](auto& c) { c.dfu.functional.transfer_size = 0; },
                     OpenFault::ZeroTransferSize},
        UnusableCase{"TransferSizeBelowAPacket", [](auto& c) { c.dfu.functional.transfer_size = 63; },
                     OpenFault::TransferSizeTooSmall},
        UnusableCase{"SetupStalled",
                     [](auto& c) {
                       c.faults.stalls.push_back({0x80, 6, std::uint16_t{0x0300}, 1, 0});
                     },
                     OpenFault::LanguageList}),
    [](const auto& info) { return std::string(info.param.name); });

// The boot loader shows up a while after the call (the controller restarts
// after a 1200-baud touch made just before).
struct LateCase {
  std::chrono::milliseconds reboot_time;
  bool found;
};

class LateBootLoader : public testing::TestWithParam<LateCase> {};

TEST_P(LateBootLoader, IsFoundWhileAttemptsRemain) {
  sim::TestRig bench;
  sim::ControllerConfig config;
  config.touch_reboot_time = GetParam().reboot_time;
  auto& controller = bench.add_controller(config);
  auto services = bench.services();
  // This open is the touch, and the reboot time starts with it. The result is not kept. The
  // virtual clock does not move here, as the 7500 ms expected below for a failed search are used
  // up by the attempts alone.
  ASSERT_TRUE(services.serial.open(controller.port_name(), SerialSettings{.baud_rate = 1200}));
  ResourceDir resources;
  resources.write("firmware/setup.bin", test::image_of(3000));
  // The touch needed only the serial part of the services, so the directory is filled in late, but
  // it has to be there before flash_image runs.
  services.resource_dir = resources.path();

  const auto written = test::run_task(flash_image(services, "firmware/setup.bin"));

  if (GetParam().found) {
    EXPECT_TRUE(written);
    // Found by the first attempt at or after the moment it appeared.
    const auto attempts = (GetParam().reboot_time + 249ms) / 250ms;
    // Ties the test to the emulated boot loader's default transfer size: 3000 bytes make two
    // blocks only if a block holds between 1500 and 2999 bytes.
    EXPECT_EQ(controller.dfu_record().blocks.size(), 2u);
    // The division rounds up to whole pauses: 3000 ms gives 12, and 7250 ms gives 29, after which
    // the 30th attempt finds the device. 7251 ms would need 30 pauses, and no attempt follows the
    // last one. This is a lower bound because the download may take time as well.
    EXPECT_GE(bench.elapsed(), attempts * 250ms);
  } else {
    EXPECT_EQ(written, std::unexpected(DeviceError::UsbError));
    EXPECT_EQ(bench.elapsed(), 7500ms);
  }
  // Attempts that do not see the device open nothing, so a late success counts one open and not
  // one for each attempt.
  EXPECT_EQ(controller.log().usb_opens, GetParam().found ? 1u : 0u);
  EXPECT_TRUE(bench.all_released());
}

INSTANTIATE_TEST_SUITE_P(Moments, LateBootLoader,
                         testing::Values(LateCase{3000ms, true}, LateCase{7250ms, true},  // the 30th attempt
                                         LateCase{7251ms, false}, LateCase{9000ms, false}));

TEST(UsbContext, ThatCannotBeCreatedIsUsbError) {
  test::NoUsbBackend usb;
  sim::TestRig bench;
  DeviceServices services{bench.serial, usb, bench.clock, {}};
  EXPECT_EQ(test::run_task(flash_image(services, "firmware/setup.bin")),
            std::unexpected(DeviceError::UsbError));
  EXPECT_EQ(bench.elapsed(), 0ms);
}

}  // namespace
}  // namespace kelo::device
