/*
 * Takes the log and home folders from the environment and the system's name from uname; the folder
 * rule itself sees only its arguments, not the environment.
 */
#include <sys/utsname.h>

#include <cstdlib>

#include "host/platform/run_log_folder.h"

namespace kelo::host {

// Null, empty and relative values are all passed over: "state" with home "/home/al" gives
// "/home/al/.local/state/kelo-factory-reset/logs".
std::optional<std::filesystem::path> run_log_folder_from_posix(const char* xdg_state_home, const char* home) {
  std::filesystem::path state;
  // The base directory rules ignore a relative value.
  if (xdg_state_home != nullptr && std::filesystem::path(xdg_state_home).is_absolute()) {
    state = xdg_state_home;
  } else if (home != nullptr && std::filesystem::path(home).is_absolute()) {
    state = std::filesystem::path(home) / ".local" / "state";
  } else {
    return std::nullopt;
  }
  return state / "kelo-factory-reset" / "logs";
}

std::optional<std::filesystem::path> run_log_folder() {
  return run_log_folder_from_posix(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
}

std::optional<std::filesystem::path> user_home_folder() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || !std::filesystem::path(home).is_absolute()) return std::nullopt;
  return std::filesystem::path(home);
}

std::string operating_system_text() {
  utsname name{};
  // A failed uname costs only the detail, since the caller still gets a usable name.
  if (uname(&name) != 0) return "Linux";
  return std::string(name.sysname) + " " + name.release + " " + name.machine;
}

}  // namespace kelo::host
