/*
 * Decides from two environment values whether a session bus can be found, and otherwise builds an
 * entry naming the socket path the caller passes in.
 */
#include "sim/kelo_sim/session_bus.h"

#include <system_error>

namespace kelo::sim::umockdev {

std::optional<std::string> session_bus_entry(const char* bus_address, const char* runtime_dir,
                                             const std::filesystem::path& missing_socket) {
  if (bus_address && *bus_address) return std::nullopt;
  std::error_code error;
  // An error from exists() counts as no socket.
  if (runtime_dir && *runtime_dir &&
      std::filesystem::exists(std::filesystem::path(runtime_dir) / "bus", error))
    return std::nullopt;
  return "DBUS_SESSION_BUS_ADDRESS=unix:path=" + missing_socket.string();
}

}  // namespace kelo::sim::umockdev
