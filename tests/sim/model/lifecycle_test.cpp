// How the controller starts, restarts and re-enumerates: power-up, the reset
// button, USB resets, manifestation variants, unplugging.
#include <gtest/gtest.h>

#include "tests/sim/model/scripted_host.h"

namespace kelo::sim {
namespace {

using device::UsbFailure;

// Puts the emulated controller through its changes of mode and checks what a host sees on the
// serial and USB sides. Tables of cases cover power-up, the reset button and the end of a
// download, while single tests cover USB resets, unplugging and the accounting of handles and
// claims. The usual course is to configure a controller, add it to a TestRig, trigger an event and
// advance bench time with run_for, because a restart completes only after its configured time.
// Ports, handles and contexts must be closed before all_released can hold.
std::vector<std::uint8_t> corrupted(std::vector<std::uint8_t> image) {
  image[image.size() / 2] ^= 0x01;
  return image;
}

struct PowerUpCase {
  std::string name;
  // No value and an empty vector mean different things: std::nullopt leaves the field firmware in
  // place and starts in Normal mode, while an empty vector is erased flash and starts in the boot
  // loader.
  std::optional<std::vector<std::uint8_t>> firmware;
  Mode mode;
};

class PowerUpFromFlash : public testing::TestWithParam<PowerUpCase> {};

TEST_P(PowerUpFromFlash, RunsWhatTheFlashHolds) {
  TestRig bench;
  ControllerConfig config;
  config.installed_firmware = GetParam().firmware;
  EXPECT_EQ(bench.add_controller(config).mode(), GetParam().mode);
}

// The corrupted setup image has one bit flipped in byte 2500 of 5000. It no longer counts as a
// setup image, but the flash is not erased either, so the controller runs it in Normal mode
// instead of staying in the boot loader.
INSTANTIATE_TEST_SUITE_P(
    Images, PowerUpFromFlash,
    testing::Values(PowerUpCase{"FieldFirmware", std::nullopt, Mode::Normal},
                    PowerUpCase{"SetupImage", make_sample_image(ImageKind::Setup, 5000), Mode::Setup},
                    PowerUpCase{"ProgramImage", make_sample_image(ImageKind::Program, 5000), Mode::Normal},
                    PowerUpCase{"CorruptedSetupImage", corrupted(make_sample_image(ImageKind::Setup, 5000)),
                                Mode::Normal},
                    PowerUpCase{"ErasedFlash", std::vector<std::uint8_t>{}, Mode::BootLoader}),
    [](const auto& info) { return info.param.name; });

struct ButtonCase {
  std::string name;
  PowerUp start;
  int presses;
  Mode after;
};

class ResetButton : public testing::TestWithParam<ButtonCase> {};

TEST_P(ResetButton, OnePressRestartsTwoPressesEnterTheBootLoader) {
  TestRig bench;
  ControllerConfig config;
  // With a setup image in flash, a plain restart ends in Setup and a double press in BootLoader,
  // so the final mode tells the two apart whatever the starting mode was.
  config.installed_firmware = make_sample_image(ImageKind::Setup, 5000);
  config.power_up = GetParam().start;
  config.restart_time = milliseconds{400};
  auto& controller = bench.add_controller(config);

  GetParam().presses == 1 ? controller.press_reset() : controller.double_press_reset();
  // The press takes effect before any bench time passes: the controller is already restarting and
  // its serial port is gone from the list.
  EXPECT_EQ(controller.mode(), Mode::Restarting);
  EXPECT_TRUE(bench.serial.list_ports()->empty());
  // This is exactly the configured restart time, so the restart has to be complete at the 400 ms
  // mark and not just after it.
  bench.run_for(milliseconds{400});
  EXPECT_EQ(controller.mode(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, ResetButton,
    testing::Values(ButtonCase{"OnceFromBootLoader", PowerUp::BootLoader, 1, Mode::Setup},
                    ButtonCase{"OnceFromSetup", PowerUp::FromFlash, 1, Mode::Setup},
                    ButtonCase{"TwiceFromSetup", PowerUp::FromFlash, 2, Mode::BootLoader},
                    ButtonCase{"TwiceFromBootLoader", PowerUp::BootLoader, 2, Mode::BootLoader}),
    [](const auto& info) { return info.param.name; });

TEST(ResetButton, TwicePressedWhileItRestartsStillWins) {
  TestRig bench;
  auto& controller = bench.add_controller();
  // The touch starts a first restart, and both button actions arrive before bench time moves on.
  // The last request, the double press, decides where the controller ends up.
  ASSERT_TRUE(test::touch(bench, "/dev/ttyACM0"));
  controller.press_reset();
  controller.double_press_reset();
  bench.run_for(milliseconds{3000});
  EXPECT_EQ(controller.mode(), Mode::BootLoader);
}

// --- the end of a download, per manifestation variant ---

struct ManifestCase {
  std::string name;
  std::uint8_t attributes;
  // Read before the bench runs on, so it shows whether the host's own last step already pushed the
  // device out of its boot loader.
  Mode right_after;  // as soon as the host is done
  Mode later;        // once the restart time has passed
  unsigned resets;
};

class EndOfDownload : public testing::TestWithParam<ManifestCase> {};

TEST_P(EndOfDownload, RunsTheNewImageWhenTheDeviceLetsGo) {
  const auto& c = GetParam();
  TestRig bench;
  ControllerConfig config;
  config.power_up = PowerUp::BootLoader;
  config.dfu.functional.attributes = c.attributes;
  config.dfu.manifest_time = milliseconds{100};
  config.restart_time = milliseconds{500};
  auto& controller = bench.add_controller(config);
  const auto image = make_sample_image(ImageKind::Setup, 40000);

  const auto done = test::download(bench, image);
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(controller.mode(), c.right_after);
  // Manifestation takes 100 ms and the restart 500 ms, so 700 ms covers both with 100 ms to spare.
  bench.run_for(milliseconds{700});
  EXPECT_EQ(controller.mode(), c.later);
  EXPECT_EQ(controller.log().usb_resets, c.resets);
  EXPECT_EQ(controller.read_flash(0x08040000, image.size()), image);
  EXPECT_TRUE(bench.all_released());
}

// Only the variant with neither flag needs the host to issue a USB reset, which is why it alone is
// Restarting at once and counts one reset. Where both flags are set, detaching decides the
// outcome: the device leaves for the new image by itself, as it does with kWillDetach alone.
INSTANTIATE_TEST_SUITE_P(
    Variants, EndOfDownload,
    testing::Values(ManifestCase{"WillDetach", dfu::kCanDownload | dfu::kWillDetach, Mode::BootLoader,
                                 Mode::Setup, 0},
                    ManifestCase{"NeedsReset", dfu::kCanDownload, Mode::Restarting, Mode::Setup, 1},
                    // back in dfuIDLE: it stays in its boot loader until something resets it
                    ManifestCase{"Tolerant", dfu::kCanDownload | dfu::kManifestationTolerant,
                                 Mode::BootLoader, Mode::BootLoader, 0},
                    ManifestCase{"TolerantAndDetaching",
                                 dfu::kCanDownload | dfu::kManifestationTolerant | dfu::kWillDetach,
                                 Mode::BootLoader, Mode::Setup, 0}),
    [](const auto& info) { return info.param.name; });

TEST(UsbReset, OfTheBootLoaderReEnumeratesIntoTheFlash) {
  TestRig bench;
  ControllerConfig config;
  config.power_up = PowerUp::BootLoader;
  config.installed_firmware = make_sample_image(ImageKind::Program, 5000);
  auto& controller = bench.add_controller(config);
  test::DfuSession dfu(bench);
  ASSERT_TRUE(dfu.open());

  auto reset = dfu.handle().reset_device();
  ASSERT_FALSE(reset);
  // NotFound is the expected outcome of a reset that makes the device re-enumerate: the handle's
  // device no longer exists in its old form, so the calls below fail with NoDevice.
  EXPECT_EQ(reset.error(), UsbFailure::NotFound);
  EXPECT_EQ(dfu.get_status().error(), UsbFailure::NoDevice) << "the old handle is dead";
  EXPECT_EQ(dfu.handle().release_interface(0).error(), UsbFailure::NoDevice);
  // The dead handle still counts as open until it is closed, and all_released below depends on
  // that.
  dfu.close();
  bench.run_for(milliseconds{500});
  EXPECT_EQ(controller.mode(), Mode::Normal);
  EXPECT_TRUE(bench.all_released());
}

TEST(UsbReset, OfANormalModeDeviceChangesNothing) {
  TestRig bench;
  auto& controller = bench.add_controller();
  auto context = std::move(*bench.usb.create_context());
  auto devices = std::move(*context->devices());
  auto handle = std::move(*devices.at(0)->open());
  // Outside the boot loader the reset succeeds and the controller stays in the mode it was in.
  EXPECT_TRUE(handle->reset_device());
  EXPECT_EQ(controller.mode(), Mode::Normal);
}

TEST(Unplug, KillsOpenPortsAndHandlesUntilReplugged) {
  TestRig bench;
  ControllerConfig config;
  config.power_up = PowerUp::BootLoader;
  auto& controller = bench.add_controller(config);
  test::DfuSession dfu(bench);
  ASSERT_TRUE(dfu.open());
  // In its boot loader the controller is listed under the second of its two port names, hence
  // ttyACM1 and not ttyACM0.
  auto port = std::move(*bench.serial.open("/dev/ttyACM1", test::kStatusLine));

  controller.unplug();
  // Ten seconds is far longer than the restarts in these tests, which shows that an unplugged
  // controller does not come back without replug.
  bench.run_for(milliseconds{10000});
  EXPECT_EQ(controller.mode(), Mode::Unplugged);
  EXPECT_EQ(dfu.get_status().error(), UsbFailure::NoDevice);
  std::array<std::uint8_t, 1> byte{};
  // The read reports the lost port as an error, so a host can tell an unplugged cable from a line
  // that is merely silent.
  EXPECT_EQ(port->read(byte).error(), device::SerialFailure::NoSuchPort);
  EXPECT_TRUE(bench.emulator.usb_devices().empty());

  controller.replug();
  bench.run_for(milliseconds{500});
  EXPECT_EQ(controller.mode(), Mode::BootLoader);
  EXPECT_EQ(dfu.get_status().error(), UsbFailure::NoDevice) << "a new enumeration is a new device";
  dfu.close();
  // Replugging does not revive the old port object; it has to be dropped like the USB handle
  // before everything counts as released.
  port.reset();
  EXPECT_TRUE(bench.all_released());
}

// --- the USB face's bookkeeping ---

TEST(UsbHandles, ClaimsAreExclusiveAndChecked) {
  TestRig bench;
  ControllerConfig config;
  config.power_up = PowerUp::BootLoader;
  auto& controller = bench.add_controller(config);
  auto context = std::move(*bench.usb.create_context());
  {
    // The devices and both handles go out of scope at the end of this block, ahead of the context
    // they came from.
    auto devices = std::move(*context->devices());
    auto first = std::move(*devices[0]->open());
    auto second = std::move(*devices[0]->open());
    EXPECT_EQ(bench.counters.usb_handles, 2);

    ASSERT_TRUE(first->claim_interface(0));
    EXPECT_EQ(second->claim_interface(0).error(), UsbFailure::Busy);
    EXPECT_EQ(first->claim_interface(5).error(), UsbFailure::NotFound);
    EXPECT_EQ(second->set_alt_setting(0, 1).error(), UsbFailure::NotFound) << "not claimed by it";
    EXPECT_TRUE(first->set_alt_setting(0, 1));
    EXPECT_EQ(first->set_alt_setting(0, 2).error(), UsbFailure::NotFound);
    // The refused claims, on the busy interface 0 and the absent interface 5, leave the counter at
    // one.
    EXPECT_EQ(bench.counters.claimed_interfaces, 1);
    EXPECT_FALSE(bench.all_released());
    ASSERT_TRUE(first->release_interface(0));
    EXPECT_EQ(first->release_interface(0).error(), UsbFailure::NotFound);
  }
  context.reset();
  EXPECT_TRUE(bench.all_released());
  // The log outlives the handles. It holds both opens but only the claim and alternate setting
  // that succeeded; the refused attempts leave no entry.
  const auto log = controller.log();
  EXPECT_EQ(log.usb_opens, 2u);
  EXPECT_EQ(log.claimed_interfaces, std::vector<std::uint8_t>{0});
  EXPECT_EQ(log.alt_settings, (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{0, 1}}));
}

TEST(UsbDevices, AreListedInControllerOrder) {
  TestRig bench;
  ControllerConfig boot;
  boot.power_up = PowerUp::BootLoader;
  bench.add_controller();
  bench.add_controller(boot);
  auto context = std::move(*bench.usb.create_context());
  auto devices = std::move(*context->devices());
  ASSERT_EQ(devices.size(), 2u);
  // The product id reveals the mode: 0x0064 for the controller in Normal mode, added first, and
  // 0x0364 for the one in its boot loader.
  EXPECT_EQ(devices[0]->descriptor()->product_id, 0x0064);
  EXPECT_EQ(devices[1]->descriptor()->product_id, 0x0364);
  EXPECT_EQ(bench.counters.usb_devices, 2);
}

TEST(UsbContexts, CanBeMadeToFail) {
  TestRig bench;
  bench.usb.fail_contexts(true);
  EXPECT_FALSE(bench.usb.create_context());
  // A context that could not be created must not be counted as one still to be released.
  EXPECT_TRUE(bench.all_released());
}

}  // namespace
}  // namespace kelo::sim
