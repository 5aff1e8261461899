// Injected faults: the controller vanishing in each phase, stalled
// requests, a boot loader that never finishes its work, a program image
// that never starts.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/sim/model/scripted_host.h"

namespace kelo::sim {
namespace {

using device::UsbFailure;
using test::Outcome;

// The whole factory-reset road up to the setup image's last status frame.
Outcome setup_round(TestRig& bench) {
  // Each step that fails ends the round with a short name as its error. The tables below compare
  // that name, so renaming a step here or in the scripted host means changing the rows too.
  if (auto touched = test::touch(bench, "/dev/ttyACM0"); !touched) return touched;
  // The controller needs virtual time to restart into its boot loader. The boot loader lists a
  // serial port as well, so an empty list after this wait means that it never came.
  bench.run_for(milliseconds{1500});
  if (bench.serial.list_ports()->empty()) return std::unexpected("boot-port");
  // The size matters to the faults below, which name the second erase and the fifth block; a much
  // smaller image would end before they fire. At 2048 bytes a block, 150000 bytes make 74 blocks,
  // the last one holding 496 bytes.
  if (auto written = test::download(bench, make_sample_image(ImageKind::Setup, 150000)); !written)
    return written;

  std::unique_ptr<device::SerialPort> port;
  // The port is missing while the controller restarts into the new image, so a failed open is no
  // error yet. After 300 tries, 10 ms apart, 3 s of virtual time have passed and the round gives
  // up.
  for (int tries = 0; tries < 300 && !port; ++tries) {
    if (auto opened = bench.serial.open("/dev/ttyACM0", test::kStatusLine)) port = std::move(*opened);
    else bench.run_for(milliseconds{10});
  }
  if (!port) return std::unexpected("status-port");
  std::array<std::uint8_t, 2> hello{};
  // The image speaks first. Its two bytes must arrive before the host answers, and a controller
  // that stays quiet or vanishes here fails the round at this step.
  if (test::read_exactly(bench, *port, hello) != 2) return std::unexpected("handshake");
  const std::uint8_t answer[] = {0xFF, 0x55};
  if (!port->write(answer)) return std::unexpected("answer");
  // A status frame is 11 bytes, so 44 bytes are four frames. A controller lost after two of them
  // leaves the read short, which fails the round.
  std::array<std::uint8_t, 44> frames{};
  if (test::read_exactly(bench, *port, frames) != frames.size()) return std::unexpected("frames");
  return {};
}

TEST(SetupRound, SucceedsWithoutFaults) {
  TestRig bench;
  bench.add_controller();
  const auto done = setup_round(bench);
  EXPECT_TRUE(done) << done.error();
  // The port belongs to setup_round and is closed when that returns, so nothing may be open by
  // now.
  EXPECT_TRUE(bench.all_released());
}

// The failing step is the error that setup_round must return for this fault.
struct VanishCase {
  std::string name;
  VanishFault fault;
  std::string failing_step;
};

class VanishIn : public testing::TestWithParam<VanishCase> {};

TEST_P(VanishIn, PhaseFailsTheHostThereAndLeavesNothingOpen) {
  TestRig bench;
  ControllerConfig config;
  config.faults.vanish = {GetParam().fault};
  auto& controller = bench.add_controller(config);

  const auto done = setup_round(bench);

  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), GetParam().failing_step);
  // The rows give no time for coming back, so the controller stays away and both lists below must
  // be empty.
  EXPECT_EQ(controller.mode(), Mode::Unplugged);
  EXPECT_TRUE(bench.serial.list_ports()->empty());
  EXPECT_TRUE(bench.emulator.usb_devices().empty());
  // The host has to let go of its handles on the failing paths too, even when the device behind
  // them is gone.
  EXPECT_TRUE(bench.all_released());
}

// The number after a phase says at which occurrence the fault fires; without one it is the first.
// The step names where the host notices the loss, not the phase itself: vanishing right after the
// answer and at the third status frame both show up as missing frames.
INSTANTIATE_TEST_SUITE_P(Phases, VanishIn,
                         testing::Values(VanishCase{"Touch", {Phase::Touch}, "boot-port"},
                                         VanishCase{"UsbOpen", {Phase::UsbOpen}, "usb-open"},
                                         VanishCase{"SecondErase", {Phase::Erase, 2}, "erase"},
                                         VanishCase{"SetAddress", {Phase::SetAddress}, "set-address"},
                                         VanishCase{"ThirdBlock", {Phase::DataBlock, 3}, "block"},
                                         VanishCase{"EndOfImage", {Phase::EndOfImage}, "end"},
                                         VanishCase{"Manifest", {Phase::Manifest}, "manifest"},
                                         VanishCase{"Handshake", {Phase::Handshake}, "handshake"},
                                         VanishCase{"AfterTheAnswer", {Phase::HandshakeAnswered}, "frames"},
                                         VanishCase{"ThirdStatusFrame", {Phase::StatusStep, 3}, "frames"}),
                         [](const auto& info) { return info.param.name; });

TEST(Vanish, MidDownloadAndBackLeavesATornImage) {
  TestRig bench;
  ControllerConfig config;
  // The third value brings the controller back 1000 ms after it vanished.
  config.faults.vanish = {{Phase::DataBlock, 5, milliseconds{1000}}};
  auto& controller = bench.add_controller(config);

  const auto done = setup_round(bench);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "block");
  bench.run_for(milliseconds{1000});

  EXPECT_EQ(controller.mode(), Mode::Normal) << "it runs whatever is there";
  // Only 4 blocks of 2048 bytes, 8192 of the 150000, were written, so the flash holds no image
  // that can be recognised.
  EXPECT_EQ(controller.installed_image(), ImageKind::Unknown);
  EXPECT_EQ(controller.dfu_record().blocks.size(), 4u) << "the fifth never arrived";
}

// --- faults at a phase that keep the controller on the bus ---

struct PhaseFaultCase {
  std::string name;
  PhaseFault fault;
  std::string failing_step;
  // These two are compared only if the controller is still in its boot loader when the round ends.
  dfu::State state_after;  // of the boot loader, when it stays
  dfu::Status status_after;
};

class PhaseFaultIn : public testing::TestWithParam<PhaseFaultCase> {};

TEST_P(PhaseFaultIn, FailsTheHostThereWithTheControllerStillListed) {
  const auto& c = GetParam();
  TestRig bench;
  ControllerConfig config;
  config.faults.at_phase = {c.fault};
  auto& controller = bench.add_controller(config);

  const auto done = setup_round(bench);

  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), c.failing_step);
  EXPECT_FALSE(bench.serial.list_ports()->empty()) << "no fault here takes it off the bus";
  // The silent rows fail once the setup image is running, so this check does not apply to them and
  // their last two values have no effect.
  if (controller.mode() == Mode::BootLoader) {
    EXPECT_EQ(controller.dfu_state(), c.state_after);
    EXPECT_EQ(controller.dfu_status(), c.status_after);
  }
  EXPECT_TRUE(bench.all_released());
}

// A DfuError row names the status that the boot loader must report afterwards. A stalled GETSTATUS
// names none, yet it ends in the error state with ErrStalledPacket, because the stall itself puts
// the interface there.
INSTANTIATE_TEST_SUITE_P(
    Phases, PhaseFaultIn,
    testing::Values(PhaseFaultCase{"WriteErrorInTheThirdBlock",
                                   {Phase::DataBlock, 3, FaultAction::DfuError, dfu::Status::ErrWrite},
                                   "block",
                                   dfu::State::Error,
                                   dfu::Status::ErrWrite},
                    PhaseFaultCase{"VerifyErrorInTheFirstBlock",
                                   {Phase::DataBlock, 1, FaultAction::DfuError, dfu::Status::ErrVerify},
                                   "block",
                                   dfu::State::Error,
                                   dfu::Status::ErrVerify},
                    PhaseFaultCase{"EraseError",
                                   {Phase::Erase, 2, FaultAction::DfuError, dfu::Status::ErrErase},
                                   "erase",
                                   dfu::State::Error,
                                   dfu::Status::ErrErase},
                    PhaseFaultCase{"GetStatusStallsAfterSetAddress",
                                   {Phase::SetAddress, 1, FaultAction::StallGetStatus, dfu::Status::Ok, 1},
                                   "set-address",
                                   dfu::State::Error,
                                   dfu::Status::ErrStalledPacket},
                    PhaseFaultCase{"SilentBeforeTheHandshake",
                                   {Phase::Handshake, 1, FaultAction::Silence},
                                   "handshake",
                                   dfu::State::DfuIdle,
                                   dfu::Status::Ok},
                    PhaseFaultCase{"SilentAfterTwoFrames",
                                   {Phase::StatusStep, 3, FaultAction::Silence},
                                   "frames",
                                   dfu::State::DfuIdle,
                                   dfu::Status::Ok}),
    [](const auto& info) { return info.param.name; });

TEST(PhaseFault, AFailedBlockLeavesItsBytesUnwritten) {
  TestRig bench;
  ControllerConfig config;
  config.faults.at_phase = {{Phase::DataBlock, 2, FaultAction::DfuError, dfu::Status::ErrVerify}};
  auto& controller = bench.add_controller(config);
  ASSERT_FALSE(setup_round(bench));
  // The second block starts 2048 bytes into the image. Its sector was erased before the download
  // reached it, so a block that failed must still read as 0xFF throughout.
  const auto second = controller.read_flash(dfu::kImageAddress + 2048, 2048);
  EXPECT_TRUE(std::ranges::all_of(second, [](auto b) { return b == 0xFF; })) << "erased, never written";
}

// --- stalls ---

struct StallCase {
  std::string name;
  StallFault fault;
  device::UsbSetup request;
  // The length of this list also sets how often the request is sent.
  std::vector<bool> stalls;  // outcome of each repetition of the request
  dfu::State state_after;
};

class StalledRequest : public testing::TestWithParam<StallCase> {};

TEST_P(StalledRequest, IsStalledAtItsOccurrences) {
  const auto& c = GetParam();
  TestRig bench;
  ControllerConfig config;
  config.power_up = PowerUp::BootLoader;
  config.faults.stalls = {c.fault};
  auto& controller = bench.add_controller(config);
  test::DfuSession dfu(bench);
  ASSERT_TRUE(dfu.open());

  std::vector<bool> stalls;
  for (std::size_t i = 0; i < c.stalls.size(); ++i) {
    // The top bit of the request type means device to host. Such a request gets a 64-byte buffer
    // for the reply; the others are sent without data.
    std::vector<std::uint8_t> data((c.request.request_type & 0x80) != 0 ? 64 : 0);
    auto done = dfu.handle().control_transfer(c.request, data, milliseconds{3000});
    // Only a pipe error counts as a stall. A request that failed in another way would be recorded
    // as false and show up as a difference in the list.
    stalls.push_back(!done && done.error() == UsbFailure::Pipe);
  }
  EXPECT_EQ(stalls, c.stalls);
  EXPECT_EQ(controller.dfu_state(), c.state_after);
  dfu.close();
}

// After request type, request and value, a fault gives the first occurrence to stall and how many
// to stall, with 0 for no end; an unset value matches any. So 2, 0 lets the first GETSTATUS pass
// and stalls the rest, while 1, 2 stalls two CLRSTATUS requests and the third clears the error
// they caused. The language list is a standard request, and its stall leaves the DFU state idle.
INSTANTIATE_TEST_SUITE_P(Cases, StalledRequest,
                         testing::Values(StallCase{"LanguageListOnce",
                                                   {0x80, 6, 0x0300},
                                                   {0x80, 6, 0x0300, 0},
                                                   {true, false},
                                                   dfu::State::DfuIdle},
                                         StallCase{"GetStatusFromTheSecondOnForEver",
                                                   {0xA1, 3, std::nullopt, 2, 0},
                                                   {0xA1, 3, 0, 0},
                                                   {false, true, true, true},
                                                   dfu::State::Error},
                                         StallCase{"ClrStatusTwice",
                                                   {0x21, 4, std::nullopt, 1, 2},
                                                   {0x21, 4, 0, 0},
                                                   {true, true, false},
                                                   dfu::State::DfuIdle}),
                         [](const auto& info) { return info.param.name; });

TEST(StalledRequest, PutsTheDfuInterfaceIntoError) {
  TestRig bench;
  ControllerConfig config;
  config.power_up = PowerUp::BootLoader;
  // Matches a download request with block number 0, which is how the erase command below is sent.
  config.faults.stalls = {{0x21, 1, 0}};
  bench.add_controller(config);
  test::DfuSession dfu(bench);
  ASSERT_TRUE(dfu.open());
  EXPECT_EQ(dfu.out(dfu::Request::Dnload, 0, test::DfuSession::command(0x41, 0x08040000)).error(),
            UsbFailure::Pipe);
  // The stall hits the one request only, so the status can still be read and tells why the
  // interface is in error.
  auto status = dfu.get_status();
  EXPECT_EQ(status->state, dfu::State::Error);
  EXPECT_EQ(status->status, dfu::Status::ErrStalledPacket);
  dfu.close();
}

TEST(BusyForever, KeepsReportingDnBusy) {
  TestRig bench;
  ControllerConfig config;
  config.power_up = PowerUp::BootLoader;
  config.dfu.busy_forever = true;
  bench.add_controller(config);
  test::DfuSession dfu(bench);
  ASSERT_TRUE(dfu.open());
  ASSERT_TRUE(dfu.out(dfu::Request::Dnload, 0, test::DfuSession::command(0x41, 0x08040000)));
  // settle returns at its last poll without sleeping again, so 500 polls wait 499 times. At 120 ms
  // each that is at least 59880 ms.
  auto status = dfu.settle(500);
  EXPECT_EQ(status->state, dfu::State::DnBusy);
  EXPECT_EQ(status->poll_ms, 120u);
  EXPECT_GE(bench.elapsed(), milliseconds{499 * 120});
  dfu.close();
}

TEST(HoldWork, KeepsTheWorkBusyUntilReleasedThenFinishesIt) {
  TestRig bench;
  ControllerConfig config;
  config.power_up = PowerUp::BootLoader;
  auto& controller = bench.add_controller(config);
  // Added to a controller that is already running, and set for the first erase only.
  controller.add_phase_fault({Phase::Erase, 1, FaultAction::HoldWork});
  test::DfuSession dfu(bench);
  ASSERT_TRUE(dfu.open());

  // Held: far past the erase's own 120 ms, polled every 120 ms still.
  ASSERT_TRUE(dfu.out(dfu::Request::Dnload, 0, test::DfuSession::command(0x41, 0x08040000)));
  // 200 polls make 199 waits of 120 ms, which is 23880 ms. An erase that was not held would have
  // ended long before.
  auto status = dfu.settle(200);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->state, dfu::State::DnBusy);
  EXPECT_EQ(status->poll_ms, 120u);
  EXPECT_GE(bench.elapsed(), milliseconds{199 * 120});
  // The flash still has the firmware that was installed at power-up. One byte other than 0xFF is
  // enough to show that the erase has not been carried out.
  EXPECT_TRUE(std::ranges::any_of(controller.read_flash(0x08040000, 16), [](auto b) { return b != 0xFF; }))
      << "not erased yet";

  // Let go: the erase finishes, and the next work takes its own time again.
  controller.release_work();
  // The held erase is not sent again: releasing it lets the same work run to its end.
  status = dfu.settle();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->state, dfu::State::DnloadIdle);
  EXPECT_TRUE(std::ranges::all_of(controller.read_flash(0x08040000, 16), [](auto b) { return b == 0xFF; }));
  const auto before = bench.elapsed();
  // This erases the next sector, 0x20000 bytes further on. Ending within a second shows that the
  // hold did not carry over to later work.
  ASSERT_TRUE(dfu.out(dfu::Request::Dnload, 0, test::DfuSession::command(0x41, 0x08060000)));
  status = dfu.settle();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->state, dfu::State::DnloadIdle);
  EXPECT_LT(bench.elapsed() - before, milliseconds{1000});
  dfu.close();
}

TEST(StartState, IsWhatTheBootLoaderReportsFirst) {
  for (const auto state : {dfu::State::Error, dfu::State::DnloadIdle}) {
    // Each state gets a fresh bench, since the start state is part of the configuration that a
    // controller is added with.
    TestRig bench;
    ControllerConfig config;
    config.power_up = PowerUp::BootLoader;
    config.dfu.start_state = state;
    bench.add_controller(config);
    test::DfuSession dfu(bench);
    ASSERT_TRUE(dfu.open());
    EXPECT_EQ(dfu.get_status()->state, state);
    dfu.close();
  }
}

TEST(PortHeld, CanBeSwitchedWhileRunning) {
  TestRig bench;
  auto& controller = bench.add_controller();
  controller.hold_port(true);
  EXPECT_EQ(bench.serial.open("/dev/ttyACM0", test::kTouchLine).error(), device::SerialFailure::Busy);
  controller.hold_port(false);
  EXPECT_TRUE(bench.serial.open("/dev/ttyACM0", test::kTouchLine));
}

TEST(ProgramNeverStarts, KeepsTheControllerOffTheBusUntilTheBootLoaderIsCalled) {
  TestRig bench;
  ControllerConfig config;
  config.installed_firmware = make_sample_image(ImageKind::Program, 4096);
  config.faults.program_never_starts = true;
  auto& controller = bench.add_controller(config);
  // Five virtual seconds without any port or device show that the controller is staying away and
  // is not merely slow to start.
  bench.run_for(std::chrono::seconds(5));
  EXPECT_TRUE(bench.emulator.serial_ports().empty());
  EXPECT_TRUE(bench.emulator.usb_devices().empty());

  // Calling the boot loader by the reset button does not depend on the installed program, so it
  // works although that never starts.
  controller.double_press_reset();
  bench.run_for(std::chrono::seconds(2));
  EXPECT_EQ(controller.mode(), Mode::BootLoader);
}

}  // namespace
}  // namespace kelo::sim
