#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kelo::sim::umockdev {

// The umockdev preload guards the paths it redirects with a lock. A child
// forked by a threaded program while another thread holds that lock hangs
// at its first open() before exec, and GIO forks so to autolaunch a session
// bus when none is named (WebKit asks for one as it loads its first page).
// When the program would autolaunch, this names a bus that fails at once
// instead: the program carries on as it does when autolaunching fails, but
// never forks to find out.
//
// The "DBUS_SESSION_BUS_ADDRESS=..." entry for the program's environment, or
// nothing when it finds a bus without forking: one named in `bus_address`,
// or the socket "bus" in `runtime_dir`.
std::optional<std::string> session_bus_entry(const char* bus_address, const char* runtime_dir,
                                             const std::filesystem::path& missing_socket);

}  // namespace kelo::sim::umockdev
