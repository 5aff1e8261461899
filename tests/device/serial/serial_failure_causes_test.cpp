// What the serial side tells its journal when the status link or the
// boot-mode entry fails: the port, and why it gave nothing.
#include <gtest/gtest.h>

#include <functional>

#include "device/serial/boot_mode_entry.h"
#include "device/serial/status_link.h"
#include "sim/in_process/test_rig.h"
#include "sim/model/firmware_image.h"
#include "tests/support/recording_journal.h"
#include "tests/support/run_task.h"

namespace kelo::device {
namespace {

// A controller that runs the setup image, as after install_setup.
sim::ControllerConfig running_setup() {
  // Returned by value, so each case can add its own fault without affecting the others.
  sim::ControllerConfig config;
  config.installed_firmware = sim::make_sample_image(sim::ImageKind::Setup, 4096);
  return config;
}

// One cause of a missing link. set_up prepares the whole rig and may add no controller at all;
// cause_words are fragments that must all occur in the journal entry, in whatever order.
struct LinkCase {
  const char* name;
  std::function<void(sim::TestRig&)> set_up;
  DeviceError error;
  std::vector<std::string> cause_words;
};

class StatusLinkCause : public testing::TestWithParam<LinkCase> {};

// Several causes end in the same error, so the error code alone cannot tell them apart; the
// journal text is what separates a missing port from a busy or a silent one.
TEST_P(StatusLinkCause, SaysWhyThereIsNoLink) {
  sim::TestRig bench;
  // The rig is prepared before the task starts, so the fault is in place from the first attempt to
  // find a port.
  GetParam().set_up(bench);
  test::RecordingJournal journal;
  auto services = bench.services();
  // Serial, USB, clock and resource directory are taken over from the rig's own services; only the
  // journal is replaced, so the link still runs against the emulated controller while its messages
  // are captured.
  DeviceServices journaled{services.serial, services.usb, services.clock, services.resource_dir, journal};
  const auto link = test::run_task(open_status_link(journaled, kHandshakeWindow));
  ASSERT_FALSE(link);
  EXPECT_EQ(link.error(), GetParam().error);
  // Exactly one entry: a retry loop that reported every failed attempt would break this, as would
  // a silent failure. It is an ASSERT because the loop below reads element 0.
  ASSERT_EQ(journal.failures.size(), 1u);
  // Only fragments are compared, so the wording around them and the port name can vary. A miss
  // prints the fragment together with the full entry.
  for (const auto& words : GetParam().cause_words) {
    EXPECT_NE(journal.failures[0].find(words), std::string::npos)
        << "'" << words << "' missing from: " << journal.failures[0];
  }
}

// Three of the four cases expect Timeout; only a port lost in mid-handshake gives Disconnected.
// The silent case splits its text in two, leaving room for the port name.
INSTANTIATE_TEST_SUITE_P(Causes, StatusLinkCause,
                         testing::Values(LinkCase{"NoController",
                                                  [](sim::TestRig&) {},
                                                  DeviceError::Timeout,
                                                  {"no port within 3.0 s", "no controller port listed"}},
                                         LinkCase{"PortHeldByAnotherProgram",
                                                  [](sim::TestRig& bench) {
                                                    auto config = running_setup();
                                                    // The port is held for the whole attempt, so the
                                                    // link can only keep failing to open it until the
                                                    // window closes, and the cause must name the busy
                                                    // port instead of claiming none was listed.
                                                    config.faults.port_held = true;
                                                    bench.add_controller(config);
                                                  },
                                                  DeviceError::Timeout,
                                                  {"could not be opened (port busy)"}},
                                         LinkCase{
                                             "PortVanishesDuringTheHandshake",
                                             [](sim::TestRig& bench) {
                                               auto config = running_setup();
                                               // Ties the loss to the handshake phase and not to a
                                               // clock time, so the port is first found and opened,
                                               // and only then goes.
                                               config.faults.vanish.push_back({sim::Phase::Handshake, 1});
                                               bench.add_controller(config);
                                             },
                                             DeviceError::Disconnected,
                                             {"vanished during the handshake"}},
                                         LinkCase{"SetupImageStaysSilent",
                                                  [](sim::TestRig& bench) {
                                                    auto config = running_setup();
                                                    // The port exists and opens here, so the wait runs
                                                    // out on the missing handshake, not on the search
                                                    // for a port.
                                                    config.setup.sends_handshake = false;
                                                    bench.add_controller(config);
                                                  },
                                                  DeviceError::Timeout,
                                                  {"no handshake on", "within 3.0 s"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Covers a touch that is accepted but never followed by a boot loader. The failure must name the
// port that was touched, as there is no new port to name.
TEST(BootModeCause, NamesThePortTouchedWhenNoBootLoaderFollows) {
  sim::TestRig bench;
  sim::ControllerConfig config;
  config.faults.boot_mode_never_appears = true;
  auto& controller = bench.add_controller(config);
  test::RecordingJournal journal;
  auto services = bench.services();
  DeviceServices journaled{services.serial, services.usb, services.clock, services.resource_dir, journal};
  // Takes the name from the controller, since the configuration leaves it at its default; the
  // expected message is built from the same value.
  const DevicePort port{controller.port_name(), false};
  EXPECT_EQ(test::run_task(enter_boot_mode(journaled, port)), std::unexpected(DeviceError::BootModeFail));
  // Compares the whole list, which fixes both the exact text and the count: the repeated searches
  // that found nothing must not add entries of their own.
  EXPECT_EQ(journal.failures,
            std::vector<std::string>{"no boot loader's port appeared after the touch of " + port.portName});
}

}  // namespace
}  // namespace kelo::device
