// --watch's places: who is reset when, as controllers come and go.
#include "cli/bench/bench_slots.h"

#include <gtest/gtest.h>

namespace kelo::cli {
namespace {

ConnectedController at(std::string usb_path, std::string port, bool boot_mode = false) {
  return {std::move(port), "-", boot_mode, device::DeviceType::Lumo, std::move(usb_path)};
}
ConnectedController unplaced(std::string port) {
  return {std::move(port), "-", false, device::DeviceType::Lumo, {}};
}

std::vector<std::string> ports_of(const std::vector<ConnectedController>& controllers) {
  std::vector<std::string> ports;
  for (const auto& controller : controllers) ports.push_back(controller.port);
  return ports;
}

using Ports = std::vector<std::string>;

TEST(BenchSlots, EachControllerOnceUntilItLeavesAndSomethingTakesItsPlace) {
  BenchSlots slots;
  // Listed once: not yet (the system may not have given access to it).
  EXPECT_EQ(ports_of(slots.look({at("1-1", "A"), at("1-2", "B")})), Ports{});
  EXPECT_EQ(ports_of(slots.look({at("1-1", "A"), at("1-2", "B")})), (Ports{"A", "B"}));
  // During the reset the controller leaves, comes back as its boot loader, restarts.
  EXPECT_EQ(ports_of(slots.look({at("1-2", "B")})), Ports{});
  EXPECT_EQ(ports_of(slots.look({at("1-1", "A2", true), at("1-2", "B")})), Ports{});
  EXPECT_EQ(slots.running(), 2U);
  slots.finished(at("1-1", "A"));
  EXPECT_EQ(ports_of(slots.look({at("1-1", "A"), at("1-2", "B")})), Ports{});  // done, still there
  // One listing that misses it is no unplugging.
  EXPECT_EQ(ports_of(slots.look({at("1-2", "B")})), Ports{});
  EXPECT_EQ(ports_of(slots.look({at("1-1", "A"), at("1-2", "B")})), Ports{});
  EXPECT_EQ(ports_of(slots.look({at("1-1", "A"), at("1-2", "B")})), Ports{});
  // Unplugged, then something in its place.
  EXPECT_EQ(ports_of(slots.look({at("1-2", "B")})), Ports{});
  EXPECT_EQ(ports_of(slots.look({at("1-2", "B")})), Ports{});
  EXPECT_EQ(ports_of(slots.look({at("1-1", "C"), at("1-2", "B")})), Ports{});
  EXPECT_EQ(ports_of(slots.look({at("1-1", "C"), at("1-2", "B")})), Ports{"C"});
  EXPECT_EQ(slots.running(), 2U);
}

TEST(BenchSlots, AControllerListedOnceAndGoneIsNotReset) {
  BenchSlots slots;
  EXPECT_EQ(ports_of(slots.look({at("1-1", "A")})), Ports{});
  EXPECT_EQ(ports_of(slots.look({})), Ports{});
  EXPECT_EQ(ports_of(slots.look({at("1-1", "A")})), Ports{});  // back: listed once again
  EXPECT_EQ(ports_of(slots.look({at("1-1", "A")})), Ports{"A"});
}

TEST(BenchSlots, AFailedResetIsNotRetriedInPlace) {
  BenchSlots slots;
  slots.look({at("1-3", "A")});
  EXPECT_EQ(ports_of(slots.look({at("1-3", "A")})), Ports{"A"});
  slots.finished(at("1-3", "A"));
  // Left in its boot loader, under another port name at the same place.
  for (int look = 0; look < 5; ++look) EXPECT_EQ(ports_of(slots.look({at("1-3", "D", true)})), Ports{});
}

TEST(BenchSlots, AControllerWithoutAPlaceIsResetAlone) {
  BenchSlots slots;
  slots.look({at("1-1", "A"), unplaced("X")});
  EXPECT_EQ(ports_of(slots.look({at("1-1", "A"), unplaced("X")})), Ports{"A"});  // X waits for A
  EXPECT_EQ(ports_of(slots.look({at("1-1", "A"), unplaced("X")})), Ports{});
  slots.finished(at("1-1", "A"));
  // X's turn; B is listed for the first time.
  EXPECT_EQ(ports_of(slots.look({at("1-1", "A"), unplaced("X"), at("1-2", "B")})), Ports{"X"});
  EXPECT_EQ(ports_of(slots.look({unplaced("X"), at("1-2", "B"), at("1-3", "C")})), Ports{});  // B, C wait
  slots.finished(unplaced("X"));
  EXPECT_EQ(ports_of(slots.look({unplaced("X"), at("1-2", "B"), at("1-3", "C")})), (Ports{"B", "C"}));
}

}  // namespace
}  // namespace kelo::cli
