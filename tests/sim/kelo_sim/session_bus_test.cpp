#include "sim/kelo_sim/session_bus.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_folder.h"

namespace kelo::sim::umockdev {
namespace {

// The program under the preload must never be left to autolaunch a bus
// (a fork that can hang); a bus it finds without forking is kept.
TEST(SessionBus, NamesAFailingBusOnlyWhereTheProgramWouldAutolaunchOne) {
  test::TempFolder with_bus;
  std::ofstream(with_bus.path() / "bus") << "";
  test::TempFolder without_bus;
  const std::string missing = "/tmp/testbed/no-session-bus";
  const std::string failing = "DBUS_SESSION_BUS_ADDRESS=unix:path=" + missing;

  struct Case {
    const char* what;
    const char* address;
    std::string runtime_dir;
    std::optional<std::string> entry;
  };
  const Case cases[] = {
      {"a bus named", "unix:path=/run/user/1000/bus", "", std::nullopt},
      {"the runtime folder's bus", nullptr, with_bus.path().string(), std::nullopt},
      {"an empty name, the runtime folder's bus", "", with_bus.path().string(), std::nullopt},
      {"no runtime folder", nullptr, "", failing},
      {"a runtime folder without a bus", nullptr, without_bus.path().string(), failing},
      {"an empty name, no runtime folder", "", "", failing},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(session_bus_entry(c.address, c.runtime_dir.empty() ? nullptr : c.runtime_dir.c_str(), missing),
              c.entry)
        << c.what;
  }
}

}  // namespace
}  // namespace kelo::sim::umockdev
